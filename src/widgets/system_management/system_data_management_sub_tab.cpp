#include "widgets/system_management/system_data_management_sub_tab.h"

#include "core/console.h"
#include "core/errors.h"
#include "services/storage_service.h"
#include "utils/dialog_await.h"
#include "widgets/icons.h"
#include "widgets/system_management/option_list_dialog.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace system_management;

namespace {

const char* const kCsvHint =
    "导入的csv文件必须是另存为”CSV "
    "UFT-8(逗号分隔)(*.csv)“格式的文件，“CSV(逗号分隔)(*.csv)”格式的文件可能导入失败！";

icons::Kind cardIcon(OptionListKind kind)
{
    switch (kind) {
    case OptionListKind::Departments:
        return icons::Kind::AdminPanel;
    case OptionListKind::Positions:
        return icons::Kind::EditNote;
    case OptionListKind::Identities:
        return icons::Kind::Person;
    case OptionListKind::PoliticalStatuses:
        return icons::Kind::Shield;
    case OptionListKind::LeaveTypes:
        return icons::Kind::Settings;
    }
    return icons::Kind::Pencil;
}

QCoro::Task<QStringList> readList(OptionListKind kind)
{
    switch (kind) {
    case OptionListKind::Departments:
        return StorageService::getDepartments();
    case OptionListKind::Positions:
        return StorageService::getPositions();
    case OptionListKind::Identities:
        return StorageService::getIdentities();
    case OptionListKind::PoliticalStatuses:
        return StorageService::getPoliticalStatus();
    case OptionListKind::LeaveTypes:
        return StorageService::getLeaveTypes();
    }
    return StorageService::getDepartments();
}

QCoro::Task<void> saveList(OptionListKind kind, QStringList list)
{
    switch (kind) {
    case OptionListKind::Departments:
        return StorageService::saveDepartments(std::move(list));
    case OptionListKind::Positions:
        return StorageService::savePositions(std::move(list));
    case OptionListKind::Identities:
        return StorageService::saveIdentities(std::move(list));
    case OptionListKind::PoliticalStatuses:
        return StorageService::savePoliticalStatus(std::move(list));
    case OptionListKind::LeaveTypes:
        return StorageService::saveLeaveTypes(std::move(list));
    }
    return StorageService::saveDepartments(std::move(list));
}

} // namespace

SystemDataManagementSubTab::SystemDataManagementSubTab(
    std::function<void(const QString&, bool)> onShowMessage, std::function<void()> onDataUpdated,
    std::function<void()> onRefreshAllTabs, SystemManagementServices services, QWidget* parent)
    : SubTabPage(QStringLiteral("systemDataManagementSubTab"), 0.8, parent)
    , onShowMessage(std::move(onShowMessage))
    , onDataUpdated(std::move(onDataUpdated))
    , onRefreshAllTabs(std::move(onRefreshAllTabs))
    , _services(std::move(services))
{
    // Centred, at most 1200 wide: the side stretches take what the card leaves.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(_buildSystemSettingsSection(), 100);
    centred->addStretch(1);
    column()->addLayout(centred);
    column()->addStretch(1);
    _applyCounts();
    loadSettings();
    loadHolidayRecords();
}

void SystemDataManagementSubTab::loadSettings()
{
    QCoro::Task<void> load = _loadSettings();
    Q_UNUSED(load);
}

void SystemDataManagementSubTab::loadHolidayRecords()
{
    QCoro::Task<void> load = _loadHolidayRecords();
    Q_UNUSED(load);
}

void SystemDataManagementSubTab::showParentalLeaveDialog() {}

QWidget* SystemDataManagementSubTab::_buildSystemSettingsSection()
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("systemSettingsSection"));
    card->setStyleSheet(
        QStringLiteral("QFrame#systemSettingsSection { background: white; border-radius: 12px; }"));
    card->setMaximumWidth(1200);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 20);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap(icons::Kind::Settings, QColor::fromRgba(theme::titleText), 24));
    header->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("数据设置"));
    title->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    header->addWidget(title);
    auto* info = new QLabel;
    info->setObjectName(QStringLiteral("settingsCsvHint"));
    info->setPixmap(icons::pixmap(icons::Kind::Help, QColor::fromRgba(theme::secondaryText), 18));
    info->setToolTip(QString::fromUtf8(kCsvHint));
    info->setToolTipDuration(-1);
    header->addWidget(info);
    header->addStretch(1);
    layout->addLayout(header);

    _gridHost = new QWidget;
    _grid = new QGridLayout(_gridHost);
    _grid->setContentsMargins(0, 8, 0, 0);
    _grid->setSpacing(16);
    for (OptionListKind kind : kOptionListKinds)
        _cards.append(_buildSettingCard(kind));
    layout->addWidget(_gridHost);
    _gridHost->installEventFilter(this);
    _layOutGrid();
    return card;
}

QPushButton* SystemDataManagementSubTab::_buildSettingCard(OptionListKind kind)
{
    const QString name = optionListSaveKey(kind);
    const QRgb colour = optionListColour(kind);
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
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap(cardIcon(kind), QColor::fromRgba(colour), 32));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(optionListTitle(kind));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral(
            "font-weight: bold; font-size: 15px; color: %1; background: transparent; border: none;")
            .arg(theme::css(colour)));
    auto* count = new QLabel;
    count->setObjectName(name + QStringLiteral("Count"));
    count->setAlignment(Qt::AlignCenter);
    count->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent; border: none;")
                             .arg(theme::css(theme::secondaryText)));
    for (QLabel* label : {icon, title, count}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
    _counts.insert(kind, count);
    connect(card, &QPushButton::clicked, this, [this, kind] { _showEditDialog(kind); });
    return card;
}

void SystemDataManagementSubTab::_applyCounts()
{
    for (OptionListKind kind : kOptionListKinds)
        _counts.value(kind)->setText(QString::number(_lists.value(kind).size()) + QStringLiteral(" 项"));
}

void SystemDataManagementSubTab::_layOutGrid()
{
    const int width = _gridHost->width();
    const int columns = width >= 1100 ? 3 : (width >= 800 ? 2 : 1);
    if (columns == _gridColumns)
        return;
    _gridColumns = columns;
    for (QPushButton* card : _cards)
        _grid->removeWidget(card);
    for (int i = 0; i < _cards.size(); ++i)
        _grid->addWidget(_cards.at(i), i / columns, i % columns);
    for (int c = 0; c < 3; ++c)
        _grid->setColumnStretch(c, c < columns ? 1 : 0);
}

bool SystemDataManagementSubTab::eventFilter(QObject* watched, QEvent* event)
{
    // The grid's own width decides its columns.
    if (watched == _gridHost && event->type() == QEvent::Resize)
        _layOutGrid();
    return SubTabPage::eventFilter(watched, event);
}

QCoro::Task<void> SystemDataManagementSubTab::_loadSettings()
{
    QPointer<SystemDataManagementSubTab> self(this);
    try {
        QMap<OptionListKind, QStringList> lists;
        for (OptionListKind kind : kOptionListKinds)
            lists.insert(kind, displayedOptionList(kind, co_await readList(kind)));
        const QStringList workDays = co_await StorageService::getWorkDays();
        if (!self)
            co_return;
        _lists = std::move(lists);
        _workDaySettings = workDayPairs(workDays);
        _applyCounts();
    } catch (const std::exception& error) {
        if (self)
            onShowMessage(QStringLiteral("加载设置失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> SystemDataManagementSubTab::_loadHolidayRecords()
{
    QPointer<SystemDataManagementSubTab> self(this);
    try {
        corvane::Json records = co_await StorageService::getHolidayRecords();
        if (self)
            _holidayRecords = std::move(records);
    } catch (const std::exception& error) {
        corvane::consoleLine(QStringLiteral("加载放假调休记录失败: ") + corvane::errorText(error));
    }
}

void SystemDataManagementSubTab::_showEditDialog(OptionListKind kind)
{
    auto* dialog = new OptionListDialog(optionListTitle(kind), _lists.value(kind), _services, this);
    connect(dialog, &OptionListDialog::saveRequested, this, [this, kind](const QStringList& list) {
        QCoro::Task<void> save = _saveSettings(kind, list);
        Q_UNUSED(save);
    });
    QCoro::Task<int> shown = openAndAwait(dialog);
    Q_UNUSED(shown);
}

QCoro::Task<void> SystemDataManagementSubTab::_saveSettings(OptionListKind kind, QStringList list)
{
    QPointer<SystemDataManagementSubTab> self(this);
    try {
        co_await saveList(kind, list);
        if (!self)
            co_return;
        // The list as saved from the dialog (leave types before normalising) until the next load.
        _lists.insert(kind, list);
        _applyCounts();
        onShowMessage(optionListTitle(kind) + QStringLiteral("设置保存成功"), true);
        if (onDataUpdated)
            onDataUpdated();
    } catch (const std::exception& error) {
        if (self)
            onShowMessage(QStringLiteral("保存失败") + corvane::errorText(error), false);
    }
}
