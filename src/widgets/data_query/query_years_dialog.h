#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;

// "选择年份" of the year filter: one checkbox per available year, newest first, over a
// working copy of the selected years. "确定" closes it with Accepted and the copy in
// chosenYears(); "取消", Esc and the window's close button leave everything as it was. A
// selected year that is not available stays in the copy unless "全选" or "清空" is pressed.
class QueryYearsDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueryYearsDialog)

public:
    QueryYearsDialog(QList<int> availableYears, QList<int> selectedYears, QWidget* parent = nullptr);

    const QList<int>& chosenYears() const { return _working; }

private:
    void _toggle(int year, bool on);
    void _showWorkingCopy();

    QList<int> _available; // ascending
    QList<int> _working;   // insertion order
    QList<std::pair<int, QCheckBox*>> _boxes;
};
