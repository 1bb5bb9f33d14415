#include "app/account/progress_manager.h"

#include <string>

#include "app/account/login_manager.h"
#include "app/account/parent_data.h"
#include "platform/engine/current.h"
#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"
#include "platform/engine/single_instance.h"

namespace lp {

namespace {

using backend::Fields;
using backend::QuerySnapshot;
using backend::Task;

[[maybe_unused]] const auto registration = Register<ProgressManager>("ProgressManager")
    .Field("expListText", &ProgressManager::expListText)
    .Op("RetrieveChildAppProgress", static_cast<void (ProgressManager::*)()>(&ProgressManager::RetrieveChildAppProgress))
    .Op("SaveAppProgress", &ProgressManager::SaveAppProgress)
    .Op("SaveOverallProgress", &ProgressManager::SaveOverallProgress);

// Who and which child a read is for; empty when the backend or the parent is not there yet.
struct Reader {
    std::string uid, childId;
    const backend::Database* db = nullptr;
};

Reader ReaderFor(const char* what) {
    const ParentData::State& s = ParentData::state();
    if (!s.db || !s.parent) {
        LogWarning(std::string("No parent is signed in: ") + what + " is not read");
        return {};
    }
    return {s.parent->userId, s.childDocumentId, &*s.db};
}

// A read that failed or was cancelled stops its chain; the fields keep what they held.
template <class T>
bool Failed(const Task<T>& task, const char* what) {
    if (task.IsCanceled()) {
        LogWarning(std::string("Reading ") + what + " was cancelled");
        return true;
    }
    if (task.IsFaulted()) {
        LogWarning(std::string("Reading ") + what + " failed: " + task.Error());
        return true;
    }
    return false;
}

// The stored record, or a fresh one when the document has none or it cannot be read.
ExperimentProgressData RecordOf(const backend::DocumentSnapshot& document) {
    const auto field = document.fields.find("Experiments");
    if (field == document.fields.end()) return {};
    std::string why;
    if (std::optional<ExperimentProgressData> record = ParseProgressRecord(backend::TextOf(field->second), &why))
        return std::move(*record);
    LogWarning("The progress record of AppExpProgress document " + document.id + " cannot be read (" + why +
               "); starting a fresh record");
    return {};
}

}  // namespace

ProgressManager* ProgressManager::instance() { return SingleInstance<ProgressManager>::Get(); }

void ProgressManager::Awake() {
    if (!SingleInstance<ProgressManager>::Claim(this)) return;
    ExperimentList& list = ParentData::state().expListData;
    list = {};
    if (!expListText) {
        LogError("ProgressManager: no experiment list (expListText) is set; no step has a count");
    } else {
        std::string why;
        if (std::optional<ExperimentList> parsed = ParseExperimentList(expListText->text, &why))
            list = std::move(*parsed);
        else
            LogError("ProgressManager: the experiment list " + expListText->path + " cannot be read: " + why);
    }
    DontDestroyOnLoad(gameObject());
}

void ProgressManager::OnDestroy() {
    SingleInstance<ProgressManager>::Release(this);
}

void ProgressManager::RetrieveChildsProgress(Action completion) {
    const Reader reader = ReaderFor("the child's overall progress");
    if (!reader.db) return;
    reader.db->Collection("AppProgress")
        .WhereEqualTo("ParentId", reader.uid)
        .WhereEqualTo("ChildId", reader.childId)
        .Get()
        .ContinueWith([reader, completion = std::move(completion)](const Task<QuerySnapshot>& task) {
            if (Failed(task, "the child's overall progress")) return;
            const QuerySnapshot& found = task.Result();
            if (!found.documents.empty()) {
                for (const backend::DocumentSnapshot& document : found.documents)
                    ParentData::PopulateOverallProgress(document.fields, document.reference);
            } else if (const auto& db = ParentData::state().db) {
                // Written only once the percent first rises.
                Fields document{{"ParentId", reader.uid}, {"ChildId", reader.childId}, {LoginManager::AppName(), 0}};
                ParentData::PopulateOverallProgress(std::move(document), db->Collection("AppProgress").Document());
            }
            Invoke(completion);
        });
}

void ProgressManager::RetrieveChildAppProgress(Action completion) {
    const Reader reader = ReaderFor("the child's app progress");
    if (!reader.db) return;
    const std::string appName = LoginManager::AppName();
    reader.db->Collection("AppExpProgress")
        .WhereEqualTo("ParentId", reader.uid)
        .WhereEqualTo("ChildId", reader.childId)
        .WhereEqualTo("AppId", appName)
        .Get()
        .ContinueWith([reader, appName, completion = std::move(completion)](const Task<QuerySnapshot>& task) {
            if (Failed(task, "the child's app progress")) return;
            const QuerySnapshot& found = task.Result();
            // A "Progress" field is never taken: the record in "Experiments" is complete.
            if (!found.documents.empty()) {
                for (const backend::DocumentSnapshot& document : found.documents)
                    ParentData::PopulateChildAppProgress(document.fields, document.reference, RecordOf(document));
            } else if (const auto& db = ParentData::state().db) {
                Fields document{{"ParentId", reader.uid}, {"ChildId", reader.childId}, {"AppId", appName}};
                ParentData::PopulateChildAppProgress(std::move(document), db->Collection("AppExpProgress").Document(), {});
            }
            Invoke(completion);
        });
}

void ProgressManager::RetrieveChildAppProgress() {
    // Bound now, like the chain it ends: the screen that started it.
    RetrieveChildAppProgress([screen = Ref<LoginManager>(LoginManager::instance())] {
        if (LoginManager* login = screen.get()) login->LoginDone();
    });
}

void ProgressManager::SaveAppProgress() {
    ParentData::State& s = ParentData::state();
    if (!s.childAppProgress || !s.childAppProgressRef.valid() || !s.expProgressData) {
        LogWarning("No child's progress has been read: the step is kept in memory only");
        return;
    }
    (*s.childAppProgress)["Experiments"] = ProgressRecordToJson(*s.expProgressData);
    s.childAppProgressRef.Set(*s.childAppProgress).ContinueWith([](const Task<backend::Nothing>& task) {
        // A failed write is not reported to the child; the next step writes the whole record again.
        if (task.IsCanceled() || task.IsFaulted()) return;
        ParentData::UpdateOverallProgress();
    });
}

void ProgressManager::SaveOverallProgress() {
    ParentData::State& s = ParentData::state();
    if (!s.childProgress || !s.childProgressRef.valid()) return;
    s.childProgressRef.Set(*s.childProgress);
}

}  // namespace lp
