// The block pool of the host's COM objects: a released block is handed out again for the same
// size class only, blocks of a thread that ended are not reused by another, and objects that
// die on another thread than their own are fine.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "host/excel/internal/pool.h"

namespace qg::host {
namespace {

TEST(BlockPool, ReleasedBlocksComeBackForTheirSizeClassOnly) {
  void* a = BlockPool::Allocate(100);
  std::memset(a, 0xAB, 100);
  BlockPool::Release(a, 100);
  // Another size class does not get it.
  void* other = BlockPool::Allocate(200);
  EXPECT_NE(other, a);
  // The same class (sizes 97..112) does, last released first.
  void* b = BlockPool::Allocate(110);
  EXPECT_EQ(b, a);
  std::memset(b, 0xCD, 110);  // the whole rounded size is usable
  BlockPool::Release(b, 110);
  BlockPool::Release(other, 200);
}

TEST(BlockPool, ManyLiveBlocksAreDistinctAndLargeOnesPassThrough) {
  std::vector<void*> blocks;
  std::set<void*> seen;
  for (int i = 0; i < 1000; ++i) {
    void* p = BlockPool::Allocate(48);
    std::memset(p, i & 0xFF, 48);
    EXPECT_TRUE(seen.insert(p).second);
    blocks.push_back(p);
  }
  for (void* p : blocks) BlockPool::Release(p, 48);
  void* big = BlockPool::Allocate(BlockPool::kMaxBlock + 1);
  std::memset(big, 1, BlockPool::kMaxBlock + 1);
  BlockPool::Release(big, BlockPool::kMaxBlock + 1);
  BlockPool::Release(nullptr, 48);
}

TEST(BlockPool, BlocksMayDieOnAnotherThread) {
  std::vector<void*> made;
  std::thread maker([&] {
    for (int i = 0; i < 100; ++i) made.push_back(BlockPool::Allocate(64));
  });
  maker.join();
  // The maker's lists are gone; its blocks now belong to this thread's.
  for (void* p : made) BlockPool::Release(p, 64);
  std::thread other([&] {
    void* p = BlockPool::Allocate(64);
    BlockPool::Release(p, 64);
  });
  other.join();
}

}  // namespace
}  // namespace qg::host
