/*
 * Builds the two questions of the whole-data actions and turns the button pressed into a result.
 * DuplicatesDialog ends with the number of its Choice, which the import reads to restore or
 * cancel. The clear question ends with YesNoDialog's result codes, and confirmClearAll opens it,
 * waits for finished and reduces the code to a bool.
 */
#include "widgets/system_management/whole_data_dialogs.h"

#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"
#include "widgets/theme.h"
#include "widgets/yes_no_dialog.h"

#include <QCoroSignal>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DuplicatesDialog::DuplicatesDialog(const QString& duplicates, QWidget* parent)
    : ButtonClosedDialog(parent)
{
    setObjectName(QStringLiteral("duplicatesDialog"));
    setWindowTitle(QStringLiteral("发现重复ID员工"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildDialogTitle(QStringLiteral("发现重复ID员工")));
    auto* body = new QLabel(duplicates);
    body->setObjectName(QStringLiteral("duplicatesText"));
    // The text describes employees of the imported data, so it is shown literally: a "<" in a name
    // must not be taken for markup.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(body);
    layout->addSpacing(16);
    layout->addWidget(new QLabel(QStringLiteral("请选择处理方式：")));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The inner handler copies choice, since this helper's parameters are gone by the time a
    // button is clicked.
    const auto add = [this, buttons](const char* text, const char* name, Choice choice) {
        QPushButton* button = buildTextButton(QString::fromUtf8(text), QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, [this, choice] { done(choice); });
        buttons->addWidget(button);
    };
    add("取消导入", "duplicatesCancelButton", CancelImport);
    add("保留原有数据", "duplicatesKeepButton", KeepExisting);
    add("覆盖原有数据", "duplicatesOverwriteButton", Overwrite);
    // The buttons were made without a parent; adding their row to the dialog's own layout makes
    // the dialog their owner.
    layout->addLayout(buttons);
}

namespace {

// The question of YesNoDialog's shape, with a bold list and a framed red warning.
class ClearAllDialog final : public QDialog {
public:
    explicit ClearAllDialog(QWidget* parent)
        : QDialog(parent)
    {
        closeOnOutsideTap(this);
        setObjectName(QStringLiteral("clearAllDialog"));
        setWindowTitle(QStringLiteral("确认清空"));
        setModal(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(buildDialogTitle(QStringLiteral("确认清空")));
        auto* heading = new QLabel(QStringLiteral("此操作将清空以下所有数据："));
        heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
        layout->addWidget(heading);
        auto* list = new QLabel(
            QStringLiteral("• 所有员工信息\n• 所有请假记录\n• 所有工作日设置\n• 所有自定义请假类型"));
        list->setTextFormat(Qt::PlainText);
        layout->addWidget(list);
        auto* warning = new QLabel(QStringLiteral("警告：此操作不可撤销！\n建议在清空前先备份数据！"));
        warning->setObjectName(QStringLiteral("clearAllWarning"));
        warning->setTextFormat(Qt::PlainText);
        warning->setStyleSheet(
            QStringLiteral("QLabel { font-weight: bold; color: %1; background: %2; border: 1px solid %1;"
                           " border-radius: 6px; padding: 8px; }")
                .arg(theme::css(theme::error), theme::css(theme::error, 0.08)));
        layout->addWidget(warning);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton* no = buildTextButton(QStringLiteral("取消"), QStringLiteral("noButton"));
        QPushButton* yes = buildTextButton(QStringLiteral("确定"), QStringLiteral("yesButton"));
        yes->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::error)));
        buttons->addWidget(no);
        buttons->addWidget(yes);
        layout->addLayout(buttons);
        // YesNoDialog's codes are used although this is no YesNoDialog, so that confirmClearAll
        // can read the result with answerOf.
        connect(no, &QPushButton::clicked, this, [this] { done(YesNoDialog::No); });
        connect(yes, &QPushButton::clicked, this, [this] { done(YesNoDialog::Yes); });
    }
};

} // namespace

QCoro::Task<bool> confirmClearAll(QWidget* parent)
{
    // The parent may delete the dialog during the wait, so it is held by a QPointer and deleted
    // below only if it still exists.
    QPointer<QDialog> dialog = new ClearAllDialog(parent);
    // open() returns at once, with no nested event loop as exec() would start. The wait for
    // finished begins in the same turn, before a click can be handled.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    // An optional is compared, not dereferenced: a result with no answer equals neither true nor
    // false, so it counts as a refusal to clear.
    co_return YesNoDialog::answerOf(result) == std::optional<bool>(true);
}
