#include "app_fixture.h"

#include "core/wait.h"
#include "services/auth_service.h"
#include "services/initial_credentials.h"
#include "services/storage_service.h"

#include <QCoreApplication>
#include <QEvent>

namespace corvane::test {

AppFixture::AppFixture()
    : _files(std::make_unique<Fixture>())
    , _launcher(std::make_shared<RecordingLauncher>())
{
    setUpdateScript({});
    UrlLauncher::setCurrent(_launcher);
    corvane::test::storage().useInitialPasswords([](const QString& username) -> std::optional<QString> {
        if (username == QStringLiteral("admin"))
            return adminInitialPassword;
        if (username == QStringLiteral("cx"))
            return queryInitialPassword;
        return std::nullopt;
    });
    const QString preferences = _files->preferencesPath();
    _startup = std::make_unique<Startup>(
        corvane::test::storage(), corvane::test::accounts(),
        [preferences](StorageService& storage, AuthService& accounts, SessionHandle session) {
            return prepareStoresAndAccounts(storage, accounts, std::move(session), preferences);
        });
}

AppFixture::~AppFixture()
{
    _startup.reset();
    // Pages dropped by the test are deleted before their database goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    corvane::test::storage().closePreferences();
    corvane::test::storage().useInitialPasswords({});
    VersionUpdateService::setHttpGetter(nullptr);
    UrlLauncher::setCurrent(nullptr);
    _files.reset();
}

std::shared_ptr<FakeGetter> AppFixture::setUpdateScript(Script script)
{
    auto getter = std::make_shared<FakeGetter>(std::move(script));
    VersionUpdateService::setHttpGetter(getter);
    return getter;
}

bool AppFixture::start()
{
    return corvane::test::waitFor(_startup->run());
}

const SessionHandle& AppFixture::session() const
{
    return _startup->session();
}

CorvaneApp* AppFixture::frame() const
{
    return _startup->frame();
}

QWidget* AppFixture::page() const
{
    return frame() ? frame()->currentPage() : nullptr;
}

} // namespace corvane::test
