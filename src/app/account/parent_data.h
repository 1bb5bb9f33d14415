#pragma once
// ParentData: the process-wide sign-in state — the signed-in parent, the backend handles, the
// selected child, the child's progress record and the two documents it is written to. Its
// state lives in the runtime (a fresh runtime starts signed out); the component only keeps
// its scene object across scene changes.
#include <optional>
#include <string>
#include <vector>

#include "app/account/child_data.h"
#include "app/account/progress_record.h"
#include "platform/backend/auth.h"
#include "platform/backend/database.h"
#include "platform/engine/component.h"

namespace lp {

class ParentData : public Component {
public:
    struct State {
        bool loginDone = false;
        std::optional<backend::User> parent;  // steps are recorded only while set
        std::optional<backend::Auth> auth;
        std::optional<backend::Database> db;
        std::string childDocumentId;
        std::vector<ChildData> children;  // in query order
        std::optional<backend::Fields> childProgress;  // the child's "AppProgress" document
        backend::DocumentReference childProgressRef;
        std::optional<backend::Fields> childAppProgress;  // its "AppExpProgress" document
        backend::DocumentReference childAppProgressRef;
        std::optional<ExperimentProgressData> expProgressData;
        ExperimentList expListData;
        // Steps done before a child's record was there to take them (no child selected yet, or
        // the record still being read): booked once it is.
        struct Step {
            std::string experiment, step;
        };
        std::vector<Step> waitingSteps;
        bool warnedNoChild = false;
    };

    // The current runtime's state.
    static State& state();

    static void PopulateOverallProgress(backend::Fields document, backend::DocumentReference reference);
    static void PopulateChildAppProgress(backend::Fields document, backend::DocumentReference reference,
                                         ExperimentProgressData record);
    // Records a completed step and saves the record; a step already recorded changes nothing.
    // Without a selected child whose record has been read, the step waits for one: no record
    // is ever written without a child.
    static void UpdateExperimentProgress(const std::string& expName, const std::string& stepName);
    // Books the waiting steps once the selected child's record has been read.
    static void BookWaitingSteps();
    // Raises the stored overall percent when the record's is higher; it never goes down.
    static void UpdateOverallProgress();
    // Forgets the selected child's documents and record, then reads them again.
    static void ClearChildData();

    void Awake() override;
};

}  // namespace lp
