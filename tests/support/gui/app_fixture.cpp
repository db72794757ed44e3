/*
 * Assembles the program for one test from the standard services, replacing the getter and the
 * launcher before Startup takes them over. Start-up runs only when start() is called, so a test
 * can change the files or the update script first. Requests pass through one lasting getter to a
 * script that can be swapped at any time, and teardown goes from the program down to its files.
 */
#include "app_fixture.h"

#include "core/wait.h"
#include "services/auth_service.h"
#include "services/initial_credentials.h"
#include "services/storage_service.h"

#include <QCoreApplication>
#include <QEvent>

namespace corvane::test {

// The program's getter for the whole run: each request goes to the script set last.
class AppFixture::ScriptedGetter final : public HttpGetter {
public:
    QCoro::Task<HttpResponse> get(QNetworkRequest request) override
    {
        // The local copy keeps the script's getter alive across the suspension: if a test sets
        // another script meanwhile, this request still ends with the old one.
        const std::shared_ptr<FakeGetter> answering = script;
        co_return co_await answering->get(std::move(request));
    }

    std::shared_ptr<FakeGetter> script;
};

AppFixture::AppFixture()
    : _files(std::make_unique<Fixture>())
    , _getter(std::make_shared<ScriptedGetter>())
    , _launcher(std::make_shared<RecordingLauncher>())
{
    // Gives the getter a script before anything can send a request; until then its pointer is
    // null.
    setUpdateScript({});
    corvane::test::storage().useInitialPasswords([](const QString& username) -> std::optional<QString> {
        if (username == QStringLiteral("admin"))
            return adminInitialPassword;
        if (username == QStringLiteral("cx"))
            return queryInitialPassword;
        return std::nullopt;
    });
    const QString preferences = _files->preferencesPath();
    TabServices services = TabServices::standard(corvane::test::storage(), corvane::test::accounts(),
                                                 std::make_shared<Session>());
    services.httpGetter = _getter;
    services.urlLauncher = _launcher;
    // The callback holds the preferences path by value but the locks by pointer, so _locks must
    // outlive _startup; its earlier declaration in the class ensures this.
    _startup = std::make_unique<Startup>(
        std::move(services), [preferences, locks = &_locks](StorageService& storage, AuthService& accounts,
                                                            SessionHandle session) {
            return prepareStoresAndAccounts(storage, accounts, std::move(session), *locks, preferences);
        });
}

AppFixture::~AppFixture()
{
    // The order matters: the program goes first, then the stores and locks it used, and the files
    // last.
    _startup.reset();
    // Pages dropped by the test are deleted before their database goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    corvane::test::storage().closePreferences();
    corvane::test::storage().useInitialPasswords({});
    _locks.clear();
    _files.reset();
}

std::shared_ptr<FakeGetter> AppFixture::setUpdateScript(Script script)
{
    // Each call makes a new FakeGetter, so a pointer returned earlier no longer sees new requests.
    _getter->script = std::make_shared<FakeGetter>(std::move(script));
    return _getter->script;
}

bool AppFixture::start()
{
    // An exception from start-up is rethrown here, and a run that exceeds kWorkWait throws too.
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
    // Gives null, not a crash, while there is no frame.
    return frame() ? frame()->currentPage() : nullptr;
}

} // namespace corvane::test
