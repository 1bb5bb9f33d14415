#pragma once
// ModelControl: what a model item asks of the page experience that groups its models: put back
// whichever model is out, and show or hide every item's outline together. The model page
// experience implements it beside PageExperience.
namespace lp {

class ModelControl {
public:
    virtual void TurnOffCurrentModel() = 0;
    virtual void ManageModelParticles(bool state) = 0;

protected:
    ~ModelControl() = default;
};

}  // namespace lp
