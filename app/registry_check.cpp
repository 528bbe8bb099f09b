#include "app/registry_check.h"

#include <cstdio>

#include "app/reg_file.h"
#include "platform/win/registry.h"

namespace qg_app {

namespace {

void SayWaiting(const std::string& databasePath) {
  std::fprintf(stderr, "quillgrid: waiting for the registry database %s, which another process is changing\n",
               databasePath.c_str());
}

}  // namespace

bool CheckRegistry(std::string* error) {
  LONG rc = ERROR_SUCCESS;
  {
    RegistryTransaction lock;  // the write lock; nothing is changed
    rc = lock.Status();
    // Reading a hive reads the database's tables, not only its header.
    if (rc == ERROR_SUCCESS)
      rc = RegQueryInfoKeyW(HKEY_CLASSES_ROOT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr);
    lock.Rollback();
  }
  switch (rc) {
    case ERROR_SUCCESS: return true;
    case ERROR_BADDB:
    case ERROR_CANTOPEN:
    case ERROR_CANTREAD:
    case ERROR_CANTWRITE:
    case ERROR_SHARING_VIOLATION: *error = DescribeError(rc); break;  // these name the file
    default: *error = "the registry database " + RegGetDatabasePath() + " cannot be used: " + DescribeError(rc);
  }
  return false;
}

void ReportRegistryWaits() { RegSetWaitNotify(SayWaiting); }

}  // namespace qg_app
