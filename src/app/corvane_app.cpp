#include "app/corvane_app.h"

#include "core/errors.h"

#include "app/auth_wrapper.h"
#include "app/debug_db.h"
#include "core/console.h"
#include "screens/login_screen.h"
#include "screens/main_screen.h"
#include "widgets/mounted.h"
#include "widgets/snack_bar_host.h"

#include <QScreen>
#include <QStackedWidget>

namespace {

constexpr QSize preferredSize(1280, 800);
// Room left for a window manager's title bar and borders, which are not known before the
// window shows.
constexpr QSize frameAllowance(16, 48);

} // namespace

CorvaneApp::CorvaneApp(TabServices services, QWidget* parent)
    : PageFrame(parent)
    , _services(std::move(services))
    , _routeStack(new QStackedWidget(this))
    , _snackBarHost(nullptr)
{
    setObjectName(QStringLiteral("corvaneApp"));
    setWindowTitle(QStringLiteral("Corvane"));
    fitToScreen();
    _routeStack->setObjectName(QStringLiteral("routeStack"));
    setCentralWidget(_routeStack);
    _snackBarHost = new SnackBarHost(_routeStack);
    showPage(new AuthWrapper(_services));
}

CorvaneApp::~CorvaneApp() = default;

void CorvaneApp::fitToScreen()
{
    const QScreen* shown = screen();
    if (!shown) {
        resize(preferredSize);
        return;
    }
    // The first size fits the screen's free area, frame included, and the window opens
    // in its middle.
    const QRect room = shown->availableGeometry();
    const QSize size = preferredSize.boundedTo(room.size() - frameAllowance);
    resize(size);
    move(room.topLeft() + QPoint(qMax(0, (room.width() - size.width() - frameAllowance.width()) / 2),
                                 qMax(0, (room.height() - size.height() - frameAllowance.height()) / 2)));
}

CorvaneApp* CorvaneApp::of(const QWidget* widget)
{
    return qobject_cast<CorvaneApp*>(PageFrame::of(widget));
}

QWidget* CorvaneApp::createPage(const QString& name)
{
    if (name == routes::login)
        return new LoginScreen(_services);
    if (name == routes::main)
        return new MainScreen(_services);
    if (name == routes::debugDb)
        return new DebugDbScreen(*_services.database);
    corvane::consoleLine(QStringLiteral("未知路由: ") + name);
    return nullptr;
}

void CorvaneApp::replaceRoute(const QString& name)
{
    QWidget* page = createPage(name);
    if (!page)
        return;
    while (_routeStack->count() > 0)
        dropPage(_routeStack->widget(_routeStack->count() - 1));
    showPage(page);
}

void CorvaneApp::pushRoute(const QString& name)
{
    if (QWidget* page = createPage(name))
        showPage(page);
}

void CorvaneApp::popRoute()
{
    if (_routeStack->count() < 2)
        return; // the first page has nothing to return to
    dropPage(_routeStack->widget(_routeStack->count() - 1));
    _routeStack->setCurrentIndex(_routeStack->count() - 1);
}

QWidget* CorvaneApp::currentPage() const
{
    return _routeStack->currentWidget();
}

int CorvaneApp::pageCount() const
{
    return _routeStack->count();
}

void CorvaneApp::showPage(QWidget* page)
{
    _routeStack->addWidget(page);
    _routeStack->setCurrentWidget(page);
    _snackBarHost->raise();
}

void CorvaneApp::dropPage(QWidget* page)
{
    // The call that drops a page usually runs inside that page's own coroutine, which goes
    // on afterwards: hide it now, delete it once control is back in the event loop.
    ::markDropped(page);
    _routeStack->removeWidget(page);
    page->hide();
    page->deleteLater();
}
