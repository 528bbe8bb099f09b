// The whole framework stand-in in one include.
#pragma once

#include "platform/mfc/archive.h"
#include "platform/mfc/colour_picker.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/propsheet.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/uidriver.h"
#include "platform/mfc/winstyles.h"
#include "platform/mfc/wnd.h"
