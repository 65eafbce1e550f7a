// Entry point of the TenorfieldPro6 program: JUCE makes the application
// object and runs it.
#include "TNRApp.h"

START_JUCE_APPLICATION(TNRApp)
