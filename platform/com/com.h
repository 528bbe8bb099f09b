// Everything of the COM layer in one include.
#pragma once

#include "platform/com/com_error.h"
#include "platform/com/com_ptr.h"
#include "platform/com/comutil.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/module.h"
#include "platform/com/object.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
