// Cost of the registry calls the option store makes: a value read and write, and the full
// open-section-read-close sequence that every option read performs.
#include "platform/win/registry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Each benchmark builds a Database, which points the registry at a temporary SQLite file named
// after the process id, and then times registry calls inside its state loop, so that creating and
// removing the file stays out of the measured time. The constructor stores the ImportObj value
// that the two read benchmarks fetch. The database path is process-wide state, so two of these
// objects must not be alive at once.
struct Database {
  Database() {
    path = std::filesystem::temp_directory_path() / ("qg-registry-bench-" + std::to_string(getpid()) + ".sqlite3");
    RegSetDatabasePath(path.string());
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tarvo\\Quillgrid", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    DWORD v = 127;
    RegSetValueExW(key, u"ImportObj", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
  }
  ~Database() {
    RegCloseKey(key);
    RegSetDatabasePath("");
    // SQLite can leave a write-ahead log and a shared-memory file beside the database; remove()
    // does not throw for a name that is absent.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  }
  std::filesystem::path path;
  HKEY key = nullptr;
};

void BM_QueryDword(benchmark::State& state) {
  Database db;
  for (auto _ : state) {
    // The query overwrites size with the data's length, so it is set afresh on every pass.
    DWORD v = 0, size = sizeof v;
    benchmark::DoNotOptimize(RegQueryValueExW(db.key, u"ImportObj", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size));
  }
}
BENCHMARK(BM_QueryDword);

void BM_SetDword(benchmark::State& state) {
  Database db;
  DWORD v = 0;
  for (auto _ : state) {
    ++v;
    benchmark::DoNotOptimize(RegSetValueExW(db.key, u"FuncState", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v));
  }
}
BENCHMARK(BM_SetDword);

// Open "software", create-or-open the company key and the section, read one value, close all.
void BM_ProfileRead(benchmark::State& state) {
  Database db;
  for (auto _ : state) {
    HKEY software = nullptr, company = nullptr, section = nullptr;
    // Names ignore case, so this path ends at the key the constructor made and the read finds its
    // value.
    RegOpenKeyExW(HKEY_CURRENT_USER, u"software", 0, KEY_READ | KEY_WRITE, &software);
    RegCreateKeyExW(software, u"Tarvo", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &company, nullptr);
    RegCreateKeyExW(company, u"Quillgrid", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &section, nullptr);
    DWORD v = 0, size = sizeof v;
    benchmark::DoNotOptimize(RegQueryValueExW(section, u"ImportObj", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size));
    RegCloseKey(section);
    RegCloseKey(company);
    RegCloseKey(software);
  }
}
BENCHMARK(BM_ProfileRead);

}  // namespace
