// Resource ids shared by the .rc files and the code.
#pragma once

#define IDI_APP 128
#define IDD_SELF_EXTRACTING 102
#define IDD_CMDLINE_HELP 130
#define IDD_OVERWRITE 131
#define IDD_LANGUAGE 145
#define IDC_PROGRESS 1000
#define IDC_STATUS 1001
#define IDC_HELP_TEXT 1003
#define IDC_OVERWRITE_ICON 1004
#define IDC_OVERWRITE_TEXT 1005
#define IDC_LANGUAGE_LIST 1006
#define IDC_LANGUAGE_PROMPT 1007
