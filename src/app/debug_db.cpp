/*
 * Builds a diagnostic page that reads the database structure as soon as it is constructed and
 * prints it as plain text. Both buttons start coroutines on the same database service: one reads
 * again, the other adds the editor columns and then reads again, so that the text shows the
 * result. Results and errors of a read go to the status label, while the outcome of adding columns
 * goes to a snack bar. The page can be closed during a wait, so each coroutine keeps a guarded
 * pointer to it.
 */
#include "app/debug_db.h"

#include "core/errors.h"
#include "screens/page_frame.h"
#include "services/database_service.h"
#include "widgets/icons.h"
#include "widgets/page_parts.h"
#include "widgets/snack_bar_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Gives one line per column, such as "edited_by (TEXT)", and collects the two flags in the same
// pass. A structure without columns gives the headings and two "false" lines.
QString statusOf(const DatabaseStructure& structure)
{
    bool hasEditedBy = false;
    bool hasEditedAt = false;
    QString text = QStringLiteral("Database version: ") + QString::number(structure.userVersion) +
                   QStringLiteral("\n\n");
    text += QStringLiteral("Table structure for leave_records:\n");
    for (const TableColumn& column : structure.leaveRecordColumns) {
        text += column.name + QStringLiteral(" (") + column.type + QStringLiteral(")\n");
        // The flag is or-ed with its old value, so a later column with another name cannot clear
        // it. The comparison is exact, including case.
        hasEditedBy = hasEditedBy || column.name == QStringLiteral("edited_by");
        hasEditedAt = hasEditedAt || column.name == QStringLiteral("edited_at");
    }
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    text += QStringLiteral("\nHas edited_by column: ") + flag(hasEditedBy) + QStringLiteral("\n");
    text += QStringLiteral("Has edited_at column: ") + flag(hasEditedAt) + QStringLiteral("\n");
    return text;
}

} // namespace

DebugDbScreen::DebugDbScreen(DatabaseService& database, QWidget* parent)
    : QWidget(parent)
    , _database(database)
    , _status(new QLabel(QStringLiteral("Loading...")))
{
    setObjectName(QStringLiteral("debugDbScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QPushButton* back = buildTextButton(QString(), QStringLiteral("backButton"));
    back->setIcon(icons::icon(icons::Kind::Back, Qt::white));
    back->setToolTip(QStringLiteral("返回"));
    back->setFixedSize(48, 48);
    layout->addWidget(buildAppBar(QStringLiteral("数据库调试"), back));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("debugDbScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(12);
    _status->setObjectName(QStringLiteral("debugStatusText"));
    // Column names, types and error texts come from outside this page; as plain text, any markup
    // in them is shown literally.
    _status->setTextFormat(Qt::PlainText);
    _status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* refresh = new QPushButton(QStringLiteral("刷新数据库信息"));
    refresh->setObjectName(QStringLiteral("refreshButton"));
    auto* addColumns = new QPushButton(QStringLiteral("手动添加edited_by和edited_at列"));
    addColumns->setObjectName(QStringLiteral("addColumnsButton"));
    bodyLayout->addWidget(_status, 0, Qt::AlignLeft);
    bodyLayout->addWidget(refresh, 0, Qt::AlignLeft);
    bodyLayout->addWidget(addColumns, 0, Qt::AlignLeft);
    bodyLayout->addStretch();
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    connect(back, &QPushButton::clicked, this, [this] {
        if (PageFrame* frame = PageFrame::of(this))
            frame->popRoute();
    });
    connect(refresh, &QPushButton::clicked, this, [this] { _checkDatabase(); });
    connect(addColumns, &QPushButton::clicked, this, [this] { _addEditorColumns(); });
    // The coroutine starts at once, so the label must already exist; "Loading..." stays until the
    // read ends.
    _checkDatabase();
}

QString DebugDbScreen::statusText() const
{
    return _status->text();
}

QCoro::Task<void> DebugDbScreen::_checkDatabase()
{
    QPointer<DebugDbScreen> self(this);
    QString text;
    try {
        // The text is built in a local variable, so nothing after the wait touches the page until
        // the pointer has been checked.
        text = statusOf(co_await _database.readStructure());
    } catch (const std::exception& error) {
        text = QStringLiteral("Error checking database: ") + corvane::errorText(error);
    }
    if (self)
        _status->setText(text);
}

QCoro::Task<void> DebugDbScreen::_addEditorColumns()
{
    QPointer<DebugDbScreen> self(this);
    try {
        co_await _database.addEditorColumns();
    } catch (const std::exception& error) {
        // A page that closed meanwhile leaves the pointer null, and showSnackBar ignores a null
        // requester, so no separate check is needed here.
        showSnackBar(self, QStringLiteral("添加列失败: ") + corvane::errorText(error), SnackStyle::Default,
                     4000);
        co_return;
    }
    // From here on the code uses the page itself, both as the requester and for the new read, so
    // it must still exist.
    if (!self)
        co_return;
    showSnackBar(this, QStringLiteral("已添加edited_by和edited_at列"), SnackStyle::Default, 4000);
    co_await _checkDatabase();
}
