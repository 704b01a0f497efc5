#pragma once

#include <QString>

// The folders a test program runs in, all under the build tree: one folder per
// process holding the fixture home, system root and configuration folder.
// HOME, XDG_CONFIG_HOME and SORVANE_SYSTEM_ROOT point at them (the other
// XDG base folders are unset, so they follow HOME);
// XDG_RUNTIME_DIR points at a private (0700) runtime folder there;
// DBUS_SESSION_BUS_ADDRESS points at a socket that does not exist.
namespace TestEnvironment {

// Called by the test entry before anything reads the environment.
void setUp(const char* programName);
void tearDown();

QString processFolder();
QString home();
QString systemRoot();
QString configFolder();
QString runtimeFolder();
// The offscreen platform's configuration of one desktop-sized screen
// (1920 x 1200 rather than the plug-in's 800 x 600), written into the
// process folder.
QString desktopScreenConfig();
// Empties the runtime folder (or creates it), mode 0700.
void resetRuntimeFolder();
// The session bus address every test program starts with: nothing listens there.
QString absentSessionBusAddress();

}  // namespace TestEnvironment
