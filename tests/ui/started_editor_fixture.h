#pragma once

// The editor started for real, in-process: settings in a temporary folder, a program folder like
// the built one (see program_folder.h), the widget application's shell and InitInstance, with a
// recording reporter; the windows and the application are released after each test, and the
// options the application had before are put back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/editor_app.h"
#include "platform/os/recording_reporter.h"
#include "platform/os/settings.h"
#include "support/temp_dir.h"
#include "support/widget_app.h"
#include "ui/main_frame.h"
#include "ui/program_folder.h"
#include "ui/qt_app_shell.h"

class ZnStartedEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
        ZnWidgetApp();
        savedOptions = GetEditorApp()->Options();
        CZNSettings::SetUserFolder((dir.Path() / "config").c_str());
        ZnMakeProgramFolder(dir.Path() / "program", false);
        GetEditorApp()->SetProgramDirectory((dir.Path() / "program").string());
        GetEditorApp()->SetReporter(&reporter);
        const char *argv[] = {"zneditor", nullptr};
        ASSERT_TRUE(GetEditorApp()->InitInstance(&shell, 1, argv));
        frame = shell.GetMainFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        shell.DestroyWindows();
        GetEditorApp()->ReleaseInstance();
        GetEditorApp()->SetReporter(nullptr);
        GetEditorApp()->Options() = savedOptions;
    }

    ZnTempDir dir;
    CZNRecordingReporter reporter;
    CZNQtAppShell shell{nullptr};
    CZNMainFrame *frame = nullptr;

private:
    ZNAPPOPTIONS savedOptions{};
};
