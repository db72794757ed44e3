#include "widgets/page_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QFrame* buildAppBar(const QString& title, QWidget* leading)
{
    auto* appBar = new QFrame;
    appBar->setObjectName(QStringLiteral("appBar"));
    appBar->setFixedHeight(56);
    auto* layout = new QHBoxLayout(appBar);
    layout->setContentsMargins(leading ? 4 : 16, 0, 16, 0);
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("appBarTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    if (leading)
        layout->addWidget(leading);
    layout->addWidget(label, 1, Qt::AlignCenter);
    if (leading)
        layout->addSpacing(leading->sizeHint().width()); // keeps the title centred
    return appBar;
}

QLabel* buildDialogTitle(const QString& title)
{
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: 20px;"));
    return label;
}

QVBoxLayout* addScrollingColumn(QVBoxLayout* into)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(0);
    scroll->setWidget(content);
    into->addWidget(scroll, 1);
    return column;
}
