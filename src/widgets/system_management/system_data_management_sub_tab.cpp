/*
 * Builds a page of action cards, settings buttons and setting cards, and keeps the lists whose
 * sizes the setting cards show. The work itself lies in helper objects and dialogs, whose signals
 * are relayed as this widget's own or start a reload here. Clicks on the action cards and the
 * data-settings buttons go through _runUnlessBusy() and do nothing while isBusy() is true. Loads
 * and saves are coroutines: they take a QPointer to the widget before the first wait, test it
 * before touching members again, then replace the copy in memory and call _applyCounts().
 */
#include "widgets/system_management/system_data_management_sub_tab.h"

#include "core/clock.h"
#include "core/errors.h"
#include "services/storage_service.h"
#include "utils/dialog_await.h"
#include "widgets/icons.h"
#include "widgets/system_management/data_file_actions.h"
#include "widgets/system_management/holiday_calendar_editor.h"
#include "widgets/system_management/holiday_dialog.h"
#include "widgets/system_management/option_list_dialog.h"
#include "widgets/system_management/parental_leave_editor.h"
#include "widgets/system_management/whole_data_actions.h"
#include "widgets/system_management/work_day_dialog.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <utility>

using namespace system_management;

namespace {

const char* const kCsvHint =
    "导入的csv文件必须是另存为”CSV "
    "UFT-8(逗号分隔)(*.csv)“格式的文件，“CSV(逗号分隔)(*.csv)”格式的文件可能导入失败！";

icons::Kind cardIcon(OptionListKind kind)
{
    switch (kind) {
    case OptionListKind::Departments:
        return icons::Kind::Building;
    case OptionListKind::Positions:
        return icons::Kind::Briefcase;
    case OptionListKind::Identities:
        return icons::Kind::Person;
    case OptionListKind::PoliticalStatuses:
        return icons::Kind::Flag;
    case OptionListKind::LeaveTypes:
        return icons::Kind::Calendar;
    }
    return icons::Kind::Pencil;
}

// One action card: its place in the grid of nine, its texts and what it runs.
struct ActionCard {
    const char* name;
    const char* title;
    const char* description;
};

// Rows: all data, personnel, leave records; columns: import, export, clear.
const ActionCard kActionCards[3][3] = {
    {{"importDataCard", "导入全部数据", "导入程序全部能够导入的数据"},
     {"exportDataCard", "导出全部数据", "导出程序全部数据"},
     {"clearDataCard", "清空全部数据", "删除员工、请假记录、工作日设置和自定义请假类型"}},
    {{"importPersonnelCard", "导入人员信息", "从文件导入人员信息"},
     {"exportPersonnelCard", "导出人员信息", "导出人员信息到文件"},
     {"clearEmployeesCard", "清空人员信息", "仅删除所有员工信息，不影响请休假记录"}},
    {{"importLeaveRecordsCard", "导入请休假记录", "从文件导入请休假记录"},
     {"exportLeaveRecordsCard", "导出请休假记录", "导出请休假记录到文件"},
     {"clearLeaveRecordsCard", "清空请休假记录", "仅删除所有请休假记录，不影响人员信息"}},
};
// Indexed by row like the table above; theme::css() combines the tint with an alpha for background
// and border, so a whole row shares one hue.
const QRgb kRowTints[3] = {0xFFF53F3F, 0xFF722ED1, 0xFFFF7D00};
// Indexed by column: 0 import, 1 export, 2 clear. Colours the icon and the heading, while the row
// tint colours the card behind them.
const QRgb kKindColours[3] = {theme::titleText, theme::success, theme::error};
const icons::Kind kKindIcons[3] = {icons::Kind::Upload, icons::Kind::Download, icons::Kind::Sweep};

// Lets mouse events pass to the button under the label, so a card reacts as one surface wherever
// it is hit. Returns its argument so that a new label can be wrapped in one expression.
QLabel* transparentLabel(QLabel* label)
{
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here, so
// both editors must be declared before the two action objects that receive their pointers. The
// signals are connected and the sections built before the loads start, so that a result finds its
// handler and its count label.
SystemDataManagementSubTab::SystemDataManagementSubTab(TabServices services, QWidget* parent)
    : SubTabPage(QStringLiteral("systemDataManagementSubTab"), 0.8, parent)
    , _services(std::move(services))
    , _holidays(new HolidayCalendarEditor(_services, this))
    , _parentalLeave(new ParentalLeaveEditor(_services, this))
    , _wholeData(new WholeDataActions(_services, {this, _holidays, _parentalLeave}))
    , _fileActions(new DataFileActions(_services, {this, _holidays, _parentalLeave}))
{
    connect(_holidays, &HolidayCalendarEditor::messageRequested, this,
            &SystemDataManagementSubTab::messageRequested);
    connect(_parentalLeave, &ParentalLeaveEditor::messageRequested, this,
            &SystemDataManagementSubTab::messageRequested);
    // Both action objects are DataActionSteps, so one lambda wires them alike: messages and
    // refresh requests go outwards, while changed settings or members start a reload of this
    // widget's own copies.
    const auto relay = [this](DataActionSteps* actions) {
        connect(actions, &DataActionSteps::messageRequested, this,
                &SystemDataManagementSubTab::messageRequested);
        connect(actions, &DataActionSteps::dataChanged, this, &SystemDataManagementSubTab::dataChanged);
        connect(actions, &DataActionSteps::refreshAllTabsRequested, this,
                &SystemDataManagementSubTab::refreshAllTabsRequested);
        connect(actions, &DataActionSteps::settingsChanged, this, &SystemDataManagementSubTab::loadSettings);
        connect(actions, &DataActionSteps::shiftFlexMembersChanged, this,
                &SystemDataManagementSubTab::loadShiftFlexMembers);
    };
    relay(_wholeData);
    relay(_fileActions);
    connect(_holidays, &HolidayCalendarEditor::changed, this, [this] { _applyCounts(); });
    connect(_parentalLeave, &ParentalLeaveEditor::dialogClosed, this,
            &SystemDataManagementSubTab::dataChanged);
    // The registration tab opens the entitlements through its services.
    if (_services.parentalLeave)
        *_services.parentalLeave = _parentalLeave;

    // Centred, at most 1200 wide: the side stretches take what the cards leave.
    auto* sections = new QVBoxLayout;
    sections->setSpacing(20);
    sections->addWidget(_buildDataManagementSection());
    sections->addWidget(_buildSystemSettingsSection());
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(sections, 100);
    centred->addStretch(1);
    column()->addLayout(centred);
    column()->addStretch(1);
    _applyCounts();
    loadSettings();
    _holidays->reload();
    _parentalLeave->reload();
    loadShiftFlexMembers();
    QCoro::Task<void> employees = _parentalLeave->loadEmployees();
    Q_UNUSED(employees);
}

void SystemDataManagementSubTab::loadSettings()
{
    // QCoro starts the coroutine at once and lets it run on after this handle is destroyed;
    // Q_UNUSED only silences the warning about the unused variable.
    QCoro::Task<void> load = _loadSettings();
    Q_UNUSED(load);
}

bool SystemDataManagementSubTab::isBusy() const
{
    return _wholeData->isBusy() || _fileActions->isBusy();
}

namespace {

QFrame* sectionCard(const char* name)
{
    auto* card = new QFrame;
    card->setObjectName(QString::fromLatin1(name));
    // The style is bound to the object name because QLabel is a QFrame too: a bare QFrame selector
    // would also give the labels inside the section the white background and the rounded corners.
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }").arg(QLatin1String(name)));
    card->setMaximumWidth(1200);
    return card;
}

// Ends without a stretch, so callers can append the help icon beside the title before adding the
// stretch that pushes later buttons to the right. The layout has no parent until the caller adds
// it to the card's layout.
QHBoxLayout* sectionHeader(icons::Kind kind, const QString& text)
{
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap(kind, QColor::fromRgba(theme::titleText), 24));
    header->addWidget(icon);
    auto* title = new QLabel(text);
    title->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    header->addWidget(title);
    return header;
}

QPushButton* headerButton(const char* text, const char* name, icons::Kind icon, QRgb colour)
{
    auto* button = new QPushButton(icons::icon(icon, Qt::white, 18), QString::fromUtf8(text));
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                       " padding: 6px 12px; }")
            .arg(theme::css(colour)));
    return button;
}

} // namespace

QWidget* SystemDataManagementSubTab::_buildDataManagementSection()
{
    QFrame* card = sectionCard("dataManagementSection");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 20);
    QHBoxLayout* header = sectionHeader(icons::Kind::Storage, QStringLiteral("数据备份和恢复"));
    auto* info = new QLabel;
    info->setObjectName(QStringLiteral("backupCsvHint"));
    info->setPixmap(icons::pixmap(icons::Kind::Help, QColor::fromRgba(theme::secondaryText), 18));
    info->setToolTip(QString::fromUtf8(kCsvHint));
    info->setToolTipDuration(-1);
    header->addWidget(info);
    header->addStretch(1);
    layout->addLayout(header);

    // The cards of the next rows are shown and wait for their actions.
    const auto start = []<typename Owner>(Owner* owner, QCoro::Task<void> (Owner::*action)()) {
        // Turns a member coroutine of either action class into a plain callable for a card. The
        // owner is captured as a bare pointer, so it must live as long as the card can be clicked.
        return std::function<void()>([owner, action] {
            QCoro::Task<void> run = (owner->*action)();
            Q_UNUSED(run);
        });
    };
    // Same row and column order as kActionCards: actions[1][2] runs clearEmployees and belongs to
    // clearEmployeesCard. A change of order in one table needs the same change in the other.
    const std::function<void()> actions[3][3] = {
        {start(_wholeData, &WholeDataActions::importData), start(_wholeData, &WholeDataActions::exportData),
         start(_wholeData, &WholeDataActions::clearData)},
        {start(_fileActions, &DataFileActions::importPersonnelInfo),
         start(_fileActions, &DataFileActions::exportPersonnelInfo),
         start(_fileActions, &DataFileActions::clearEmployees)},
        {start(_fileActions, &DataFileActions::importLeaveRecords),
         start(_fileActions, &DataFileActions::exportLeaveRecords),
         start(_fileActions, &DataFileActions::clearLeaveRecords)},
    };
    for (int row = 0; row < 3; ++row) {
        for (int kind = 0; kind < 3; ++kind) {
            const ActionCard& text = kActionCards[row][kind];
            // Appended row by row, so a card's index is row * 3 + kind: clearEmployeesCard gets 1
            // * 3 + 2 = 5, and _layOutGrid() works from that index alone.
            _actionGrid.cards.append(
                _buildActionCard(QString::fromLatin1(text.name), QString::fromUtf8(text.title),
                                 QString::fromUtf8(text.description), kind, row, actions[row][kind]));
        }
    }
    // The list must be complete here: _buildCardGrid() places the cards at once, and _layOutGrid()
    // returns early while the column count stays the same, so a card appended later would stay
    // unplaced until the count changes.
    layout->addWidget(_buildCardGrid(_actionGrid));
    return card;
}

// The kind, 0 to 2, picks the icon, its colour and the strength of the background; the row picks
// the tint. The background alpha rises from 0.04 for import to 0.04 + 0.03 * 2 = 0.10 for clear,
// and hovering adds 0.04 to it.
QPushButton* SystemDataManagementSubTab::_buildActionCard(const QString& name, const QString& title,
                                                          const QString& description, int kind, int row,
                                                          std::function<void()> action)
{
    const QRgb colour = kKindColours[kind];
    const QRgb tint = kRowTints[row];
    auto* card = new QPushButton;
    card->setObjectName(name);
    card->setAutoDefault(false);
    card->setCursor(Qt::PointingHandCursor);
    // A push button's size hint counts its own text and icon, not a layout put inside it, so the
    // minimum height makes room for the three labels.
    card->setMinimumHeight(140);
    // The tint of a row deepens from import to clear.
    card->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; }"
                       " QPushButton:hover { background: %3; }")
            .arg(theme::css(tint, 0.04 + 0.03 * kind), theme::css(tint, 0.2),
                 theme::css(tint, 0.08 + 0.03 * kind)));
    auto* layout = new QVBoxLayout(card);
    layout->setAlignment(Qt::AlignCenter);
    auto* icon = transparentLabel(new QLabel);
    icon->setPixmap(icons::pixmap(kKindIcons[kind], QColor::fromRgba(colour), 40));
    icon->setAlignment(Qt::AlignCenter);
    auto* heading = transparentLabel(new QLabel(title));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(
        QStringLiteral("font-weight: bold; font-size: 16px; color: %1; background: transparent;"
                       " border: none;")
            .arg(theme::css(colour)));
    auto* text = transparentLabel(new QLabel(description));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent; border: none;")
                            .arg(theme::css(theme::secondaryText)));
    layout->addWidget(icon);
    layout->addWidget(heading);
    layout->addWidget(text);
    connect(card, &QPushButton::clicked, this,
            [this, action = std::move(action)] { _runUnlessBusy(action); });
    return card;
}

QWidget* SystemDataManagementSubTab::_buildSystemSettingsSection()
{
    QFrame* card = sectionCard("systemSettingsSection");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 20);
    QHBoxLayout* header = sectionHeader(icons::Kind::Settings, QStringLiteral("数据设置"));
    auto* info = new QLabel;
    info->setObjectName(QStringLiteral("settingsCsvHint"));
    info->setPixmap(icons::pixmap(icons::Kind::Help, QColor::fromRgba(theme::secondaryText), 18));
    info->setToolTip(QString::fromUtf8(kCsvHint));
    info->setToolTipDuration(-1);
    header->addWidget(info);
    header->addStretch(1);
    // The data-settings buttons honour the busy flag as the action cards do.
    using Action = QCoro::Task<void> (DataFileActions::*)();
    for (auto [text, name, icon, colour, action] :
         {std::tuple{"导入数据设置", "importDataSettingsButton", icons::Kind::Upload, theme::primary,
                     Action(&DataFileActions::importDataSettings)},
          std::tuple{"导出数据设置", "exportDataSettingsButton", icons::Kind::Download, theme::success,
                     Action(&DataFileActions::exportDataSettings)},
          std::tuple{"清空数据设置", "clearDataSettingsButton", icons::Kind::Sweep, theme::error,
                     Action(&DataFileActions::clearDataSettings)}}) {
        QPushButton* button = headerButton(text, name, icon, colour);
        connect(button, &QPushButton::clicked, this, [this, start = Action(action)] {
            _runUnlessBusy([this, start] {
                QCoro::Task<void> run = (_fileActions->*start)();
                Q_UNUSED(run);
            });
        });
        header->addWidget(button);
    }
    layout->addLayout(header);

    // The save key names the card and later finds its count label in _applyCounts(). The three
    // cards after the loop use literals in the same way, so those must match the literals there.
    for (OptionListKind kind : kOptionListKinds)
        _settingGrid.cards.append(_buildSettingCard(optionListSaveKey(kind), optionListTitle(kind),
                                                    int(cardIcon(kind)), optionListColour(kind),
                                                    [this, kind] {
                                                        QCoro::Task<void> shown = _showEditDialog(kind);
                                                        Q_UNUSED(shown);
                                                    }));
    _settingGrid.cards.append(_buildSettingCard(QStringLiteral("workDays"), QStringLiteral("工作日"),
                                                int(icons::Kind::Schedule), 0xFF722ED1,
                                                [this] { _showWorkDayDialog(); }));
    _settingGrid.cards.append(_buildSettingCard(QStringLiteral("holidays"), QStringLiteral("放假调休"),
                                                int(icons::Kind::Calendar), 0xFF0CC0DF,
                                                [this] { _showHolidayDialog(); }));
    _settingGrid.cards.append(_buildSettingCard(QStringLiteral("shiftFlex"),
                                                QStringLiteral("轮班/弹性工作人员"), int(icons::Kind::Group),
                                                0xFFEB2F96, [this] {
                                                    QCoro::Task<void> show = _showShiftFlexDialog();
                                                    Q_UNUSED(show);
                                                }));
    layout->addWidget(_buildCardGrid(_settingGrid));
    return card;
}

// Works for the two grids that eventFilter() lists; another grid would need an entry there as well
// to follow its width. The host has no parent until the caller puts it in a layout.
QWidget* SystemDataManagementSubTab::_buildCardGrid(CardGrid& grid)
{
    grid.host = new QWidget;
    grid.grid = new QGridLayout(grid.host);
    grid.grid->setContentsMargins(0, 8, 0, 0);
    grid.grid->setSpacing(16);
    grid.host->installEventFilter(this);
    _layOutGrid(grid);
    return grid.host;
}

// Builds one card and registers its count label under the name. The icon comes as an int and is
// cast back to icons::Kind. Names must differ, as a second card with the same name would take the
// first label's place in _counts and leave that one without updates.
QPushButton* SystemDataManagementSubTab::_buildSettingCard(const QString& name, const QString& title,
                                                           int icon, quint32 colour,
                                                           std::function<void()> open)
{
    auto* card = new QPushButton;
    card->setObjectName(name + QStringLiteral("Card"));
    card->setAutoDefault(false);
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(120);
    card->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; }"
                       " QPushButton:hover { background: %3; }")
            .arg(theme::css(colour, 0.05), theme::css(colour, 0.25), theme::css(colour, 0.1)));
    auto* layout = new QVBoxLayout(card);
    layout->setAlignment(Qt::AlignCenter);
    auto* iconLabel = transparentLabel(new QLabel);
    iconLabel->setPixmap(icons::pixmap(icons::Kind(icon), QColor::fromRgba(colour), 32));
    iconLabel->setAlignment(Qt::AlignCenter);
    auto* heading = transparentLabel(new QLabel(title));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(
        QStringLiteral(
            "font-weight: bold; font-size: 15px; color: %1; background: transparent; border: none;")
            .arg(theme::css(colour)));
    auto* count = transparentLabel(new QLabel);
    count->setObjectName(name + QStringLiteral("Count"));
    count->setAlignment(Qt::AlignCenter);
    count->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent; border: none;")
                             .arg(theme::css(theme::secondaryText)));
    for (QLabel* label : {iconLabel, heading, count})
        layout->addWidget(label);
    _counts.insert(name, count);
    connect(card, &QPushButton::clicked, this, std::move(open));
    return card;
}

// Rewrites all the labels from the current copies, so callers need not know which list changed. A
// kind not loaded yet is read as an empty list and shows 0.
void SystemDataManagementSubTab::_applyCounts()
{
    const auto show = [this](const QString& name, qsizetype count) {
        if (QLabel* label = _counts.value(name))
            label->setText(QString::number(count) + QStringLiteral(" 项"));
    };
    for (OptionListKind kind : kOptionListKinds)
        show(optionListSaveKey(kind), _lists.value(kind).size());
    show(QStringLiteral("workDays"), _workDaySettings.size());
    // The holiday records stay in the editor, so their number is asked for anew; its changed
    // signal leads back here.
    show(QStringLiteral("holidays"), qsizetype(_holidays->records().size()));
    show(QStringLiteral("shiftFlex"), _shiftFlexMemberIds.size());
}

void SystemDataManagementSubTab::_layOutGrid(CardGrid& grid)
{
    const int width = grid.host->width();
    // A width of 1100 or more gives three columns, 800 to 1099 two, and less than 800 one.
    const int columns = width >= 1100 ? 3 : (width >= 800 ? 2 : 1);
    if (columns == grid.columns)
        return;
    grid.columns = columns;
    // removeWidget() only takes the card out of the layout; it stays a child of the host and is
    // added again below.
    for (QWidget* card : grid.cards)
        grid.grid->removeWidget(card);
    // The card with index 5 lands in row 1, column 2 with three columns, in row 2, column 1 with
    // two, and in row 5 with one.
    for (int i = 0; i < grid.cards.size(); ++i)
        grid.grid->addWidget(grid.cards.at(i), i / columns, i % columns);
    // Runs over all three possible columns, so one that was given up loses its stretch; otherwise,
    // going from three to two, the empty third would still take a share of the width.
    for (int c = 0; c < 3; ++c)
        grid.grid->setColumnStretch(c, c < columns ? 1 : 0);
}

bool SystemDataManagementSubTab::eventFilter(QObject* watched, QEvent* event)
{
    // Each grid's own width decides its columns.
    if (event->type() == QEvent::Resize) {
        for (CardGrid* grid : {&_actionGrid, &_settingGrid}) {
            if (watched == grid->host)
                _layOutGrid(*grid);
        }
    }
    return SubTabPage::eventFilter(watched, event);
}

void SystemDataManagementSubTab::_runUnlessBusy(const std::function<void()>& action)
{
    // A busy card looks unchanged and does nothing.
    if (isBusy() || !action)
        return;
    // Returns at the action's first wait, so holding back further clicks rests on isBusy() staying
    // true until the coroutine ends.
    action();
}

// Reads everything into locals first and replaces both copies together after the last wait, so a
// failure on the way leaves the earlier lists, work days and counts as they were.
QCoro::Task<void> SystemDataManagementSubTab::_loadSettings()
{
    // The stores outlive this widget, which may be gone after any wait below.
    StorageService& storage = *_services.storage;
    // Turns null when the widget is destroyed, which a raw this pointer would not show after a
    // wait.
    QPointer<SystemDataManagementSubTab> self(this);
    try {
        QMap<OptionListKind, QStringList> lists;
        for (OptionListKind kind : kOptionListKinds)
            lists.insert(kind, displayedOptionList(kind, co_await storage.getOptionList(kind)));
        const QStringList workDays = co_await storage.getCustomWorkDays();
        if (!self)
            co_return;
        _lists = std::move(lists);
        _workDaySettings = workDayPairs(workDays);
        _applyCounts();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("加载设置失败") + corvane::errorText(error), false);
    }
}

// Reads the list anew before opening, so the dialog starts from what is stored now and not from
// the copy of the last load.
QCoro::Task<void> SystemDataManagementSubTab::_showEditDialog(OptionListKind kind)
{
    // exchange() sets the flag and tells its former value in one step: a second click during the
    // read finds true and leaves, so the read does not lead to two dialogs.
    if (std::exchange(_readingListToEdit, true))
        co_return;
    QPointer<SystemDataManagementSubTab> self(this);
    StorageService& storage = *_services.storage;
    std::optional<QStringList> stored;
    try {
        stored = displayedOptionList(kind, co_await storage.getOptionList(kind));
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("加载设置失败") + corvane::errorText(error), false);
    }
    if (!self)
        co_return;
    // Cleared after the check of self, because the flag is a member, and before the check of
    // stored, so that a failed read does not block the next click.
    _readingListToEdit = false;
    if (!stored)
        co_return;
    _lists.insert(kind, *stored);
    _applyCounts();
    auto* dialog = new OptionListDialog(optionListTitle(kind), *stored, _services, this);
    connect(dialog, &OptionListDialog::saveRequested, this, [this, kind](const QStringList& list) {
        QCoro::Task<void> save = _saveSettings(kind, list);
        Q_UNUSED(save);
    });
    QCoro::Task<int> shown = openAndAwait(dialog);
    Q_UNUSED(shown);
}

// The list is taken by value, since the signal's reference may end before the coroutine resumes.
// The copy in memory changes only after the store has accepted the list, so a failed save leaves
// card and copy unchanged.
QCoro::Task<void> SystemDataManagementSubTab::_saveSettings(OptionListKind kind, QStringList list)
{
    QPointer<SystemDataManagementSubTab> self(this);
    try {
        co_await _services.storage->saveOptionList(kind, list);
        if (!self)
            co_return;
        // The list as saved from the dialog (leave types before normalising) until the next load.
        _lists.insert(kind, list);
        _applyCounts();
        emit messageRequested(optionListTitle(kind) + QStringLiteral("设置保存成功"), true);
        emit dataChanged();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("保存失败") + corvane::errorText(error), false);
    }
}

// ---- weekly working pattern ----

void SystemDataManagementSubTab::_showWorkDayDialog()
{
    auto* dialog = new WorkDayDialog(_workDaySettings, _services, this);
    connect(dialog, &WorkDayDialog::saveRequested, this, [this](const QList<WorkDayPair>& pairs) {
        QCoro::Task<void> save = _saveWorkDays(pairs);
        Q_UNUSED(save);
    });
    QCoro::Task<int> shown = openAndAwait(dialog);
    Q_UNUSED(shown);
}

void SystemDataManagementSubTab::_showHolidayDialog()
{
    // The dialog receives the editor itself, not a copy, so unsaved edits would remain in
    // _holidays without the reload below.
    auto* dialog = new HolidayDialog(_holidays, _services, this);
    connect(dialog, &QDialog::finished, this, [this] {
        // However it closes, what was not saved is dropped; the other tabs reload at once.
        _holidays->reload();
        emit refreshAllTabsRequested();
    });
    QCoro::Task<int> shown = openAndAwait(dialog);
    Q_UNUSED(shown);
}

// Takes the pairs by value to keep them across the wait. They go to the store as texts through
// workDayTexts(), the counterpart of workDayPairs() in _loadSettings().
QCoro::Task<void> SystemDataManagementSubTab::_saveWorkDays(QList<WorkDayPair> pairs)
{
    QPointer<SystemDataManagementSubTab> self(this);
    try {
        co_await _services.storage->saveCustomWorkDays(workDayTexts(pairs));
        if (!self)
            co_return;
        _workDaySettings = std::move(pairs);
        _applyCounts();
        emit messageRequested(
            QStringLiteral("工作日设置保存成功。此修改不影响已保存记录，仅影响新登记记录。"), true);
        emit dataChanged();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("保存工作日设置失败") + corvane::errorText(error), false);
    }
}
