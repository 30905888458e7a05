// Resource identifiers of sprites.rc.
#define IDS_APP_TITLE 103
#define IDI_SPRITES 107
#define IDC_SPRITES 109
#define IDM_EXIT 105
#define IDM_PAUSE 106
