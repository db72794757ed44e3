#pragma once

#include <QIcon>
#include <QList>
#include <QTabBar>

// The main screen's tab bar: tabs share its width, and each tab's icon stands just before its
// label, the two centred together (the style puts a tab's own icon at the tab's left edge).
class MainTabBar final : public QTabBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainTabBar)

public:
    explicit MainTabBar(QWidget* parent = nullptr);

    void addIconTab(const QIcon& icon, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where a tab's icon is drawn.
    QRect iconRect(int index) const;

    QList<QIcon> _icons;
};
