#include "anim/controller_set.h"

namespace kelm {

Controller& ControllerSet::find(const std::string& name) {
    for (const auto& controller : controllers_)
        if (controller->name() == name) return *controller;
    controllers_.push_back(std::make_unique<Controller>(name));
    return *controllers_.back();
}

void ControllerSet::evaluateAll(float time) {
    for (const auto& controller : controllers_) controller->evaluate(time);
}

Controller* ControllerSet::controllerAt(unsigned index) const {
    return index < controllers_.size() ? controllers_[index].get() : nullptr;
}

std::string ControllerSet::nameAt(unsigned index) const {
    // Callers keep the index below count; an empty name is the safe answer otherwise.
    return index < controllers_.size() ? controllers_[index]->name() : std::string();
}

}  // namespace kelm
