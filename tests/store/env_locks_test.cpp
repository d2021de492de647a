// The process-wide locks: the two cache critical sections (creation at attach or on first use,
// numbers other than 1 and 2 ignored, exclusion between threads) and the global mutex
// (kEnvModeNoMutex, re-entry by its owner, exclusion across processes, its access rights).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/base/context.h"
#include "common/store/env_locks.h"
#include "common/store/env_process.h"
#include "tests/store/env_test_context.h"
#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/memory.h"
#include "vxp/security.h"
#include "vxp/sync.h"

namespace {

using Clock = std::chrono::steady_clock;

// Steady clock, so a change of the system time cannot bend the waits measured here; the result is
// cut down to whole milliseconds.
long MillisSince(Clock::time_point t0) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

class EnvLocksTest : public vrax_test::MachineTest {
 protected:
  // Each test starts with the lock setup done. Tests that need a different start call
  // EnvDeleteLocks first.
  void SetUp() override { EnvInitLocks(); }
  void TearDown() override {
    // Drop unused forced failures first: one test asks for 100, and leftovers would make
    // EnvInitLocks fail in the next test's SetUp.
    VxpFailNextCriticalSections(0);
    EnvDeleteLocks();
  }
  // A context as the constructor makes it: mutex and administrator check on.
  env_test::TestContext tc;
  // Turns the global mutex on for this context; the flag at 0 makes EnvLockGlobalMutex skip it.
  void Normal() { tc.work().useGlobalMutex = 1; }
};

// What another process sees of the mutex within the wait.
int ChildWaitResult(DWORD wait_ms) {
  // Another process must do the probing, since the owning thread could simply take the mutex
  // again. The exit code tells the outcome: 0 acquired, 1 timed out, 90 no handle, 91 another wait
  // result.
  return vrax_test::RunInChild([wait_ms] {
    HANDLE h = CreateMutexW(nullptr, FALSE, kEnvGlobalMutexName);
    if (!h) return 90;
    DWORD r = WaitForSingleObject(h, wait_ms);
    // Released before the child ends; a mutex whose owner exits without releasing it is reported
    // as abandoned to the next waiter.
    if (r == WAIT_OBJECT_0) ReleaseMutex(h);
    return r == WAIT_OBJECT_0 ? 0 : r == WAIT_TIMEOUT ? 1 : 91;
  });
}

TEST_F(EnvLocksTest, AttachMakesBothSectionsAndDetachDeletesThem) {
  EXPECT_EQ(EnvIsCacheLockReady(kEnvLockDevcaps), 1);
  EXPECT_EQ(EnvIsCacheLockReady(kEnvLockGeneral), 1);
  // TearDown deletes the locks once more, so deletion has to tolerate being repeated.
  EnvDeleteLocks();
  EXPECT_EQ(EnvIsCacheLockReady(kEnvLockDevcaps), 0);
  EXPECT_EQ(EnvIsCacheLockReady(kEnvLockGeneral), 0);
  // The process hooks of every deliverable run the same steps.
  EXPECT_TRUE(EnvProcessAttach(nullptr));
  EXPECT_EQ(EnvIsCacheLockReady(kEnvLockGeneral), 1);
  EnvProcessDetach();
  EXPECT_EQ(EnvIsCacheLockReady(kEnvLockGeneral), 0);
}

TEST_F(EnvLocksTest, SectionThatFailedAtAttachIsMadeOnFirstUse) {
  EnvDeleteLocks();
  // One failure for each section. EnvInitLocks uses up both, so the creation tried by the later
  // enter call succeeds.
  VxpFailNextCriticalSections(2);
  EnvInitLocks();
  EXPECT_EQ(EnvIsCacheLockReady(kEnvLockDevcaps), 0);
  EXPECT_EQ(EnvIsCacheLockReady(kEnvLockGeneral), 0);
  EnvEnterCacheLock(kEnvLockGeneral);
  EXPECT_EQ(EnvIsCacheLockReady(kEnvLockGeneral), 1);
  EnvLeaveCacheLock(kEnvLockGeneral);
  EXPECT_EQ(EnvIsCacheLockReady(kEnvLockDevcaps), 0);  // only the one used
}

TEST_F(EnvLocksTest, SectionThatCannotBeMadeIsSkipped) {
  EnvDeleteLocks();
  // Far more failures than there are attempts, so creation on first use fails too, unlike in the
  // test before. The leave call must then cope with a section that was never entered.
  VxpFailNextCriticalSections(100);
  EnvEnterCacheLock(kEnvLockDevcaps);  // the table is then used unlocked: no wait, no crash
  EnvLeaveCacheLock(kEnvLockDevcaps);
  EXPECT_EQ(EnvIsCacheLockReady(kEnvLockDevcaps), 0);
}

TEST_F(EnvLocksTest, OtherLockNumbersDoNothing) {
  // 0 and 3 lie just outside the valid numbers 1 and 2; -1 and 100 lie well outside.
  for (int lock : {0, 3, -1, 100}) {
    EnvEnterCacheLock(lock);
    EnvLeaveCacheLock(lock);
    EXPECT_EQ(EnvIsCacheLockReady(lock), 0) << lock;
  }
}

TEST_F(EnvLocksTest, CacheLockExcludesAnotherThread) {
  std::atomic<bool> entered{false};
  EnvEnterCacheLock(kEnvLockGeneral);
  std::thread other([&] {
    EnvEnterCacheLock(kEnvLockGeneral);
    entered = true;
    EnvLeaveCacheLock(kEnvLockGeneral);
  });
  // Gives the other thread time to reach the lock. If it starts late, the check below still
  // passes, so a slow machine cannot cause a false failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(entered.load());
  // Lock 1 is another section: free meanwhile.
  std::thread third([] {
    EnvEnterCacheLock(kEnvLockDevcaps);
    EnvLeaveCacheLock(kEnvLockDevcaps);
  });
  // Joined while the general lock is still held: if both numbers shared one section, this join
  // would never return.
  third.join();
  // Must come before other.join(), because that thread can finish only after this release.
  EnvLeaveCacheLock(kEnvLockGeneral);
  other.join();
  EXPECT_TRUE(entered.load());
}

TEST_F(EnvLocksTest, ModeBit0x100NeitherCreatesNorWaits) {
  tc.work().useGlobalMutex = 0;  // made with kEnvModeNoMutex
  EnvLockGlobalMutex(tc.get());
  EXPECT_EQ(EnvGetGlobalMutexHandle(), nullptr);
  EnvUnlockGlobalMutex(tc.get());
  // Held elsewhere, such a context still does not wait.
  EnvLockGlobalMutex(nullptr);
  // The null context made the mutex, and this thread now owns it.
  ASSERT_NE(EnvGetGlobalMutexHandle(), nullptr);
  std::atomic<bool> done{false};
  // A separate thread is needed because the owner could re-enter the mutex without waiting, which
  // would hide a wrong wait.
  std::thread other([&] {
    EnvLockGlobalMutex(tc.get());
    EnvUnlockGlobalMutex(tc.get());
    done = true;
  });
  // The mutex is still held here, so a context that did wait would hang the test at this join.
  other.join();
  EXPECT_TRUE(done.load());
  EnvUnlockGlobalMutex(nullptr);
}

TEST_F(EnvLocksTest, NullContextAndNormalContextTakeTheMutex) {
  EnvLockGlobalMutex(nullptr);
  ASSERT_NE(EnvGetGlobalMutexHandle(), nullptr);
  // The child gives up after 50 ms and returns 1 while the mutex is held, then 0 after the
  // release.
  EXPECT_EQ(ChildWaitResult(50), 1);
  EnvUnlockGlobalMutex(nullptr);
  EXPECT_EQ(ChildWaitResult(50), 0);

  Normal();
  EnvLockGlobalMutex(tc.get());
  EXPECT_EQ(ChildWaitResult(50), 1);
  EnvUnlockGlobalMutex(tc.get());
  EXPECT_EQ(ChildWaitResult(50), 0);
}

TEST_F(EnvLocksTest, OwnerThreadTakesTheMutexAgain) {
  // The settings-file loader takes it inside the model loader's hold on the same thread.
  Normal();
  // A context and a null context reach the same mutex, so these two calls nest and need two
  // releases before another process can get in.
  EnvLockGlobalMutex(tc.get());
  EnvLockGlobalMutex(nullptr);
  EnvUnlockGlobalMutex(nullptr);
  EXPECT_EQ(ChildWaitResult(50), 1) << "one release of two must keep it";
  EnvUnlockGlobalMutex(tc.get());
  EXPECT_EQ(ChildWaitResult(50), 0);
}

TEST_F(EnvLocksTest, SecondProcessBlocksUntilRelease) {
  std::atomic<bool> held{false};
  std::thread holder([&] {
    EnvLockGlobalMutex(nullptr);
    held = true;
    // The hold is twice the 200 ms that the child must see, which leaves room for the time the
    // child needs to start.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EnvUnlockGlobalMutex(nullptr);
  });
  while (!held) std::this_thread::yield();
  auto t0 = Clock::now();
  int status = vrax_test::RunInChild([] {
    auto c0 = Clock::now();
    EnvLockGlobalMutex(nullptr);
    long waited = MillisSince(c0);
    EnvUnlockGlobalMutex(nullptr);
    return waited >= 200 ? 0 : 1;
  });
  holder.join();
  EXPECT_EQ(status, 0) << "the child did not wait for the holder";
  EXPECT_GE(MillisSince(t0), 200);
}

TEST_F(EnvLocksTest, MutexIsGuardedByAnExplicitDescriptor) {
  HANDLE mutex = EnvCreateGlobalMutex();
  ASSERT_NE(mutex, nullptr) << GetLastError();
  BYTE sd[512];
  DWORD n = VxpGetMutexSecurity(mutex, sd, sizeof sd);
  ASSERT_GT(n, 0u) << "a null DACL would let every caller take the mutex over";
  BOOL present = FALSE, defaulted = TRUE;
  PACL acl = nullptr;
  // Both flags start at the value the checks below reject, so they pass only if the call has
  // written them.
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &acl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(acl, nullptr);
  EXPECT_FALSE(defaulted);
  struct Want {
    const char16_t* sid;
    DWORD mask;
  };
  // In order: authenticated users, who may only wait and query, then administrators and the local
  // system with full access. Entries are compared by index, so their order in the list counts as
  // well.
  const Want want[] = {
      {u"S-1-5-11", SYNCHRONIZE | MUTANT_QUERY_STATE},
      {u"S-1-5-32-544", MUTEX_ALL_ACCESS},
      {u"S-1-5-18", MUTEX_ALL_ACCESS},
  };
  ASSERT_EQ(acl->AceCount, 3);
  for (DWORD i = 0; i < 3; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(acl, i, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    PSID expected = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(want[i].sid, &expected));
    // SidStart is the first part of a SID stored inside the entry itself, so its address serves as
    // the SID pointer.
    EXPECT_TRUE(EqualSid(&allowed->SidStart, expected)) << i;
    EXPECT_EQ(allowed->Mask, want[i].mask) << i;
    // ConvertStringSidToSidW allocates the SID, and the caller has to free it with LocalFree.
    LocalFree(expected);
  }
  CloseHandle(mutex);
}

TEST_F(EnvLocksTest, DetachClosesTheMutexHandle) {
  EnvLockGlobalMutex(nullptr);
  EnvUnlockGlobalMutex(nullptr);
  // Releasing the mutex does not close its handle; only the deletion below does.
  ASSERT_NE(EnvGetGlobalMutexHandle(), nullptr);
  EnvDeleteLocks();
  EXPECT_EQ(EnvGetGlobalMutexHandle(), nullptr);
  EnvInitLocks();
  EnvLockGlobalMutex(nullptr);  // made again on next use
  EXPECT_NE(EnvGetGlobalMutexHandle(), nullptr);
  EnvUnlockGlobalMutex(nullptr);
}

}  // namespace
