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
    .About("Reads and writes the selected child's progress; one for the whole run")
    .Field("expListText", &ProgressManager::expListText)
        .About("the experiment list: progress/experiments.json")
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

// No child is selected: there is nothing of theirs to read, and the chain goes on without it
// (documents filed under no child are not anyone's).
bool NoChild(const Reader& reader, const Action& completion) {
    if (!reader.childId.empty()) return false;
    Invoke(completion);
    return true;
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

// Puts `text` under the first free name (or the one that already holds it); that name.
std::string KeepUnreadableRecord(Fields& fields, const std::string& text) {
    for (int n = 1;; ++n) {
        const std::string name = kUnreadableRecordField + (n == 1 ? std::string() : std::to_string(n));
        const auto kept = fields.find(name);
        if (kept == fields.end()) {
            fields.emplace(name, text);
            return name;
        }
        if (kept->second.is_string() && kept->second.get_ref<const std::string&>() == text) return name;
    }
}

// The stored record, read as far as it can be. When some of it (or all) cannot be read, the
// stored text is kept beside it in the document, under a name of its own, before the next
// step writes the record in its place: what a child did is never dropped.
ExperimentProgressData RecordOf(const backend::DocumentSnapshot& document, Fields& fields) {
    const auto field = fields.find("Experiments");
    if (field == fields.end()) return {};
    const std::string text = backend::TextOf(field->second);
    std::string why;
    ProgressRecordNotes notes;
    std::optional<ExperimentProgressData> record = ParseProgressRecord(text, &why, &notes);
    const std::string where = "The progress record of AppExpProgress document " + document.id;
    for (const std::string& warning : notes.warnings) LogWarning(where + ": " + warning);
    if (record && !notes.incomplete) return std::move(*record);
    const std::string keptAs = KeepUnreadableRecord(fields, text);
    if (!record) {
        LogWarning(where + " cannot be read (" + why + "); it is kept as \"" + keptAs + "\" and a fresh record starts");
        return {};
    }
    LogWarning(where + " was read in part; the stored text is kept as \"" + keptAs + "\"");
    return std::move(*record);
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
    if (!reader.db || NoChild(reader, completion)) return;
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
    if (!reader.db || NoChild(reader, completion)) return;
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
                for (const backend::DocumentSnapshot& document : found.documents) {
                    Fields fields = document.fields;
                    ExperimentProgressData record = RecordOf(document, fields);
                    ParentData::PopulateChildAppProgress(std::move(fields), document.reference, std::move(record));
                }
            } else if (const auto& db = ParentData::state().db) {
                Fields document{{"ParentId", reader.uid}, {"ChildId", reader.childId}, {"AppId", appName}};
                ParentData::PopulateChildAppProgress(std::move(document), db->Collection("AppExpProgress").Document(), {});
            }
            ParentData::BookWaitingSteps();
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
    if (s.childDocumentId.empty()) {
        LogWarning("No child is selected: the progress is not saved");
        return;
    }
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
