/* Identifiers of the program's resources, shared by the C++ code and
   vemlo.rc, so plain #defines only. */
#ifndef VEMLO_RESOURCE_IDS_H
#define VEMLO_RESOURCE_IDS_H

/* Hand cursors of the image windows. */
#define IDC_OPEN_HAND 101
#define IDC_GRAB_HAND 102
#define IDC_POINTING_HAND 106

/* Built-in pictures, resources of type "GIF". */
#define IDR_LOGO_GIF 105
#define IDR_ERROR_GIF 117
#define IDR_BAR_GIF 118   /* icon bar, normal */
#define IDR_BARMD_GIF 119 /* icon bar, mouse down */
#define IDR_BARMO_GIF 120 /* icon bar, mouse over */

/* The help dialog, its edit control and its text (type "TXT"). */
#define IDD_HELP 107
#define IDR_HELP_TEXT 109
#define IDC_HELP_TEXT 1003

/* Icons for the shell; the program never loads them. */
#define IDI_PROGRAM 111
#define IDI_DOCUMENT 113
#define IDI_GRADIENT 114

#endif
