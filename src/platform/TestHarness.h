#pragma once

// Set by the test programs' entry before anything else runs, so that objects
// which start background work at creation (the application state) can leave
// it out under test. Never set by the application.
namespace TestHarness {

bool isActive();
void setActive(bool active);

}  // namespace TestHarness
