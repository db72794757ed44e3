/*
 * Lets the user tick years on a working copy of the selection. A click on a box changes the copy
 * directly, while the two quick buttons replace the whole copy and then bring the boxes in line
 * with it. The copy is not rolled back on a cancel, so the caller should read chosenYears() only
 * after Accepted.
 */
#include "widgets/data_query/query_years_dialog.h"

#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"

#include <QLabel>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

QueryYearsDialog::QueryYearsDialog(QList<int> availableYears, QList<int> selectedYears, QWidget* parent)
    : QDialog(parent)
    , _available(std::move(availableYears))
    , _working(std::move(selectedYears))
{
    closeOnOutsideTap(this);
    setObjectName(QStringLiteral("queryYearsDialog"));
    setWindowTitle(QStringLiteral("选择年份"));
    setModal(true);
    setFixedWidth(420);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildDialogTitle(QStringLiteral("选择年份")));
    auto* quick = new QHBoxLayout;
    QPushButton* all = buildTextButton(QStringLiteral("全选"), QStringLiteral("yearsSelectAll"));
    QPushButton* none = buildTextButton(QStringLiteral("清空"), QStringLiteral("yearsClear"));
    quick->addWidget(all);
    quick->addWidget(none);
    quick->addStretch();
    layout->addLayout(quick);

    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(4, 4, 4, 4);
    // The available years are ascending, so walking them backwards puts the newest on top.
    for (auto it = _available.crbegin(); it != _available.crend(); ++it) {
        const int year = *it;
        auto* box = new QCheckBox(QString::number(year));
        box->setObjectName(QStringLiteral("yearBox_%1").arg(year));
        // clicked comes from the user and not from setChecked(), so refreshing the boxes does not
        // write back into the copy.
        connect(box, &QCheckBox::clicked, this, [this, year](bool on) { _toggle(year, on); });
        listLayout->addWidget(box);
        _boxes.append({year, box});
    }
    listLayout->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("yearsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    scroll->setMaximumHeight(360);
    layout->addWidget(scroll);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* cancel = buildTextButton(QStringLiteral("取消"), QStringLiteral("yearsCancel"));
    QPushButton* ok = buildTextButton(QStringLiteral("确定"), QStringLiteral("yearsOk"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    connect(all, &QPushButton::clicked, this, [this] {
        // Replaces the copy instead of adding to it, which is how a selected year without a box
        // drops out.
        _working = _available;
        _showWorkingCopy();
    });
    connect(none, &QPushButton::clicked, this, [this] {
        _working.clear();
        _showWorkingCopy();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Ticks the boxes of the years passed in, as they are all created unticked.
    _showWorkingCopy();
}

// Adds a year at most once, and removes every occurrence in case the list passed in held
// duplicates.
void QueryYearsDialog::_toggle(int year, bool on)
{
    if (on && !_working.contains(year))
        _working.append(year);
    else if (!on)
        _working.removeAll(year);
}

void QueryYearsDialog::_showWorkingCopy()
{
    for (const auto& [year, box] : _boxes) {
        // Keeps the boxes silent while the code, not the user, sets them.
        const QSignalBlocker blocker(box);
        box->setChecked(_working.contains(year));
    }
}
