/* The numbers of the program's resources and of the settings dialog's
   controls, read by the resource scripts (platform/win32/capture.rc,
   shell/win32/tavrine.rc.in) and by the code alike: plain macros, which
   the resource compiler understands. */
#pragma once

#define RESOURCE_ICON 107
#define RESOURCE_CAPTURE_TOOLBAR 100
#define RESOURCE_CAPTURE_DIALOG 101

#define CONTROL_CAPTURE_CAMERA 102
#define CONTROL_CAPTURE_MICROPHONE 103
#define CONTROL_CAPTURE_RESOLUTION 104
#define CONTROL_CAPTURE_ENCODER 105
