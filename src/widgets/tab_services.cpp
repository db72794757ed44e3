/*
 * Builds the program's TabServices from its storage, accounts and session; the file chooser, HTTP
 * getter, URL launcher and snack bar function keep their member defaults.
 */
#include "widgets/tab_services.h"

#include "core/clock.h"
#include "core/json.h"
#include "services/storage_service.h"
#include "widgets/data_query/query_services.h"

TabServices TabServices::standard(StorageService& storage, AuthService& accounts, SessionHandle session)
{
    TabServices services;
    services.database = &storage.database();
    services.storage = &storage;
    services.accounts = &accounts;
    services.clock = storage.clock();
    services.session = std::move(session);
    // The lambdas below copy this pointer, not the storage, so the storage must outlive the
    // returned services and every copy of them.
    StorageService* store = &storage;
    services.loadQueryLists = [store](QueryRecordsRead recordsRead) {
        return loadQueryTabLists(*store, std::move(recordsRead));
    };
    services.readQueryStatistics = [store](QDate today) { return readQueryTabStatistics(*store, today); };
    services.deleteQueryRecord = [store](QString id) { return store->deleteLeaveRecord(std::move(id)); };
    services.loadOvertimeRecords = [store] { return store->getOvertimeRecords(); };
    services.saveOvertimeRecords = [store](corvane::Json records) {
        return store->saveOvertimeRecords(std::move(records));
    };
    return services;
}
