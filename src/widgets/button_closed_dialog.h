#pragma once

#include <QDialog>

class QCloseEvent;

// A modal dialog that only its own buttons close (through done()): Esc and the window's
// close button leave it open.
class ButtonClosedDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ButtonClosedDialog)

public:
    explicit ButtonClosedDialog(QWidget* parent = nullptr);

    void reject() override {}
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool _closing = false;
};
