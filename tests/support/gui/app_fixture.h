#pragma once

#include "app/corvane_app.h"
#include "app/startup.h"
#include "core/fake_http_getter.h"
#include "core/fixture.h"
#include "gui/recording_launcher.h"

#include <QString>

#include <memory>

namespace corvane::test {

// Initial passwords the test installation supplies for the built-in accounts.
inline const QString adminInitialPassword = QStringLiteral("Init-Adm1n#");
inline const QString queryInitialPassword = QStringLiteral("Init-Qry2$");

// One test's program: its own folders, database and preferences file, started with the
// program's own start-up steps. No network and no browser: the services it starts with
// hold an update getter that answers 404 to everything unless a test sets a script, and a
// URL launcher that records.
class AppFixture {
public:
    AppFixture();
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    const Fixture& files() const { return *_files; }
    Fixture& files() { return *_files; }
    // Runs start-up; gives whether the frame opened.
    bool start();
    // The application's sign-in state (the frame gets the same object).
    const SessionHandle& session() const;
    CorvaneApp* frame() const;
    QWidget* page() const; // the page on top of the stack

    // Replaces the update check's answers.
    std::shared_ptr<FakeGetter> setUpdateScript(Script script);
    RecordingLauncher& launcher() const { return *_launcher; }

private:
    class ScriptedGetter;

    std::unique_ptr<Fixture> _files;
    std::shared_ptr<ScriptedGetter> _getter;
    // The folders this start locks, as main holds them for the program.
    DataFolderLocks _locks;
    std::unique_ptr<Startup> _startup;
    std::shared_ptr<RecordingLauncher> _launcher;
};

} // namespace corvane::test
