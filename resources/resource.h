// Numbers of the program's resources and commands.
#define IDI_MAIN_ICON 101
#define IDR_MENU 141
#define IDR_MAIN_ACCEL 113
#define IDM_CHANGEDEVICE 40002
#define IDM_TOGGLEFULLSCREEN 40003
#define IDM_EXIT 40006
