#pragma once

#include <QDialog>

// "帮助信息": the user guide, the program's version and a manual update check. Each of its
// two actions closes the dialog first and is then announced; Esc and the window's close
// button close it like "关闭".
class HelpDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpDialog)

public:
    explicit HelpDialog(QWidget* parent);

signals:
    void userGuideRequested();
    void versionCheckRequested();
};
