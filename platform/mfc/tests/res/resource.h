// Ids of the framework's test resources.
#pragma once

#define IDS_HELLO 100
#define IDS_FORMAT 101
#define IDS_ONLY_ENGLISH 102
#define IDD_TEST_DIALOG 300
#define IDC_NAME 1001
#define IDC_ENABLE 1002
#define IDC_PROGRESS 1003
#define IDC_LABEL 1004
#define IDC_KIND 1005
#define IDM_TEST_MENU 400
#define IDD_LINK_TEST 301
#define ID_FILE_LOAD 32768
#define ID_FILE_SAVE 32769
#define IDD_TEST_PAGE_ONE 310
#define IDD_TEST_PAGE_TWO 311
#define IDC_COUNT 1010
#define IDC_RATIO 1011
#define IDC_FLAG 1012
#define IDC_COLOUR 1013
#define IDC_MODE_A 1014
#define IDC_MODE_B 1015
#define IDD_TEST_LISTS 312
#define IDC_LIST 1016
#define IDC_NOTES 1017
#define IDC_NUMBER 1018
#define IDC_SIDE_LEFT 1019
#define IDC_SIDE_RIGHT 1020
#define IDC_LAYER 1021
