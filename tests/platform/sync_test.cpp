// Critical sections, mutexes (in one process, across threads and across forked processes),
// events, CloseHandle and WaitForSingleObject on bad handles.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/security.h"
#include "vxp/sync.h"

namespace {

using vrax_test::MachineTest;
using vrax_test::RunInChild;

// ---- Critical sections ----

TEST(CriticalSection, IsRecursiveForItsOwnerAndExcludesOthers) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  for (int i = 1; i <= 3; ++i) {
    EnterCriticalSection(&cs);
    // The owner reads the count while holding the section. It rises by one per entry, so it is 1,
    // 2 and 3 in step with i.
    EXPECT_EQ(cs.RecursionCount, i);
  }
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cs.OwningThread), GetCurrentThreadId());
  // The try must come from another thread, since the owner itself would simply re-enter. A
  // successful try is undone at once, so the helper leaves the section as it found it, and the
  // join makes got final before it is read.
  auto try_from_other_thread = [&] {
    BOOL got = FALSE;
    std::thread([&] {
      got = TryEnterCriticalSection(&cs);
      if (got) LeaveCriticalSection(&cs);
    }).join();
    return got;
  };
  EXPECT_FALSE(try_from_other_thread());
  // Two leaves take the count from 3 to 1, which must still shut others out. Only the third leave,
  // to 0, frees the section.
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(try_from_other_thread());  // still held once
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(try_from_other_thread());
  EXPECT_EQ(cs.RecursionCount, 0);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, SerialisesThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long counter = 0;  // plain: only the section protects it
  std::vector<std::thread> threads;
  // Four threads add 20000 each, giving 80000. An increment lost to a race would leave the total
  // short. Each turn enters twice and leaves twice, so nested entry is also exercised under
  // contention.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&cs);
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, ForcedCreationFailure) {
  // The forced failures are used up by the next two initialisations, a and b, so the third one, c,
  // succeeds again.
  VxpFailNextCriticalSections(2);
  CRITICAL_SECTION a, b, c;
  SetLastError(0);
  EXPECT_FALSE(InitializeCriticalSectionAndSpinCount(&a, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_FALSE(InitializeCriticalSectionAndSpinCount(&b, 0));
  EXPECT_TRUE(InitializeCriticalSectionAndSpinCount(&c, 0));
  // A failed section is inert, never a crash.
  EnterCriticalSection(&a);
  // The Enter before this returns instead of blocking, yet it gives no ownership, so the try still
  // reports FALSE.
  EXPECT_FALSE(TryEnterCriticalSection(&a));
  LeaveCriticalSection(&a);
  DeleteCriticalSection(&a);
  EXPECT_TRUE(TryEnterCriticalSection(&c));
  LeaveCriticalSection(&c);
  DeleteCriticalSection(&c);
  DeleteCriticalSection(&b);
}

TEST(CriticalSection, MisuseDoesNothing) {
  // Two kinds of unusable section go through the same calls: one that is all zero bytes and was
  // never initialised, and one already deleted.
  CRITICAL_SECTION zeroed{};
  CRITICAL_SECTION deleted;
  InitializeCriticalSection(&deleted);
  DeleteCriticalSection(&deleted);
  for (CRITICAL_SECTION* cs : {&zeroed, &deleted}) {
    EnterCriticalSection(cs);
    EXPECT_FALSE(TryEnterCriticalSection(cs));
    LeaveCriticalSection(cs);
    DeleteCriticalSection(cs);  // a second delete too
  }
  EnterCriticalSection(nullptr);
  LeaveCriticalSection(nullptr);
  EXPECT_FALSE(TryEnterCriticalSection(nullptr));
  EXPECT_FALSE(InitializeCriticalSectionAndSpinCount(nullptr, 0));
}

TEST(CriticalSection, LeaveByAnotherThreadDoesNotRelease) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // Starts as TRUE so that the FALSE checked below can only come from the try. The section is
  // still held by the main thread, whose own leave is the one that counts.
  BOOL got = TRUE;
  std::thread([&] {
    LeaveCriticalSection(&cs);
    got = TryEnterCriticalSection(&cs);
  }).join();
  EXPECT_FALSE(got);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
}

// ---- Handles ----

TEST(Handles, CloseAndWaitRefuseWhatIsNotAHandle) {
  // close_result also decides whether the last error is checked after the close, since only a
  // refused close has to set it.
  struct Case {
    HANDLE h;
    BOOL close_result;
  };
  HANDLE forged = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7654320));
  const Case cases[] = {
      {nullptr, FALSE},
      {forged, FALSE},
      {GetCurrentProcess(), TRUE},
      {GetCurrentThread(), TRUE},
  };
  // The pseudo-handles for the current process and thread differ from the bad values in one way
  // only: closing them succeeds. Waiting on any of the four fails at once with
  // ERROR_INVALID_HANDLE.
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CloseHandle(c.h), c.close_result);
    if (!c.close_result) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(c.h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(CloseHandle(m));
  // The variable keeps its old value after the close, so this and the ReleaseMutex below show that
  // a closed handle is recognised and refused.
  EXPECT_FALSE(CloseHandle(m));  // stale
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Identity, ThreadAndProcessIds) {
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  DWORD main_id = GetCurrentThreadId(), other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  // The main thread is alive while the other one runs, so the two ids exist at the same time and
  // cannot be one reused id.
  EXPECT_NE(main_id, other);
  EXPECT_NE(other, 0u);
}

// ---- Mutexes in one process ----

class MutexTest : public MachineTest {
 protected:
  // Waits in another thread and reports the result.
  static DWORD WaitInThread(HANDLE h, DWORD ms, bool release = true) {
    // Ownership belongs to a thread, so a probe from the owner would just re-enter. A new thread
    // shows what others see.
    DWORD r = WAIT_FAILED;
    std::thread([&] {
      r = WaitForSingleObject(h, ms);
      // An abandoned result gives ownership too, so both results need a release. Without it the
      // thread would end as owner, and the next wait would report WAIT_ABANDONED.
      if (release && (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED)) ReleaseMutex(h);
    }).join();
    return r;
  }
};

TEST_F(MutexTest, OwnerReentersWithACount) {
  // The unnamed and the named mutex must count in the same way, so both go through identical
  // steps.
  for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"Reentry"}) {
    // Created as owned, the mutex starts with one ownership. The two waits make it three, two
    // releases bring it down to one, the third frees it, and the fourth fails with
    // ERROR_NOT_OWNER.
    HANDLE m = CreateMutexW(nullptr, TRUE, name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitInThread(m, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitInThread(m, 0), WAIT_TIMEOUT);  // one ownership left
    EXPECT_TRUE(ReleaseMutex(m));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_EQ(WaitInThread(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(m));
  }
}

TEST_F(MutexTest, ReleaseByANonOwnerFails) {
  HANDLE m = CreateMutexW(nullptr, TRUE, u"NotOwner");
  ASSERT_NE(m, nullptr);
  BOOL released = TRUE;
  DWORD err = 0;
  std::thread([&] {
    released = ReleaseMutex(m);
    // The last error is kept per thread, so it has to be read here and carried out, not fetched
    // after the join.
    err = GetLastError();
  }).join();
  EXPECT_FALSE(released);
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_NOT_OWNER));
  // The refused release changed nothing: the creating thread still owns the mutex and can release
  // it.
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST_F(MutexTest, SecondThreadBlocksUntilReleased) {
  HANDLE m = CreateMutexW(nullptr, TRUE, u"Blocking");
  ASSERT_NE(m, nullptr);
  // A bounded wait first proves that the mutex is held, before a thread is started that waits
  // without limit.
  EXPECT_EQ(WaitInThread(m, 30), WAIT_TIMEOUT);
  std::atomic<bool> released{false};
  DWORD result = WAIT_FAILED;
  bool saw_release = false;
  std::thread waiter([&] {
    result = WaitForSingleObject(m, INFINITE);
    // Read right after the wait returns, while this thread owns the mutex. True means that the
    // wait did not end before the owner was about to release.
    saw_release = released.load();
    ReleaseMutex(m);
  });
  Sleep(40);
  // The flag must be set before the release. In the other order the waiter could wake and read
  // false although the mutex had behaved correctly.
  released = true;
  EXPECT_TRUE(ReleaseMutex(m));
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  EXPECT_TRUE(saw_release);
  CloseHandle(m);
}

TEST_F(MutexTest, ThreadEndingWhileOwningAbandonsIt) {
  HANDLE m = CreateMutexW(nullptr, FALSE, u"ThreadAbandon");
  ASSERT_NE(m, nullptr);
  // The thread takes the mutex and ends without releasing it, which is what makes the next wait
  // report abandonment.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));  // the waiter owns it now
  // Abandonment is reported once. After the new owner's normal release the next waiter gets a
  // plain WAIT_OBJECT_0.
  EXPECT_EQ(WaitInThread(m, 0), WAIT_OBJECT_0);
  CloseHandle(m);
}

TEST_F(MutexTest, NamesShareOneObjectAsWindowsComparesThem) {
  // This handle stays open through the whole loop, so the object behind the name exists for every
  // case.
  HANDLE first = CreateMutexW(nullptr, FALSE, u"Shared");
  ASSERT_NE(first, nullptr);
  struct Case {
    const char16_t* name;
    DWORD error;  // after CreateMutexW
  };
  const Case cases[] = {
      {u"Shared", ERROR_ALREADY_EXISTS},
      {u"Global\\Shared", ERROR_ALREADY_EXISTS},
      {u"Local\\Shared", ERROR_ALREADY_EXISTS},
      {u"shared", ERROR_SUCCESS},  // case-sensitive
      {u"Other", ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    // A leftover value that no case expects. The ERROR_SUCCESS cases thus prove that creating a
    // new mutex clears the last error.
    SetLastError(12345);
    HANDLE h = CreateMutexW(nullptr, TRUE, c.name);  // initial_owner ignored when it exists
    ASSERT_NE(h, nullptr);
    // Six units are read from each name. The shortest, "Other", has exactly six with its
    // terminator, so a shorter name added to the table would be read past its end.
    EXPECT_EQ(GetLastError(), c.error) << std::string(c.name, c.name + 6);
    // Opening an existing mutex still gives a handle of its own, to be closed separately.
    EXPECT_NE(h, first);
    bool same = c.error == ERROR_ALREADY_EXISTS;
    // A new mutex is owned as asked; an existing one ignores initial_owner.
    EXPECT_EQ(WaitInThread(h, 0), same ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    if (!same) {
      EXPECT_TRUE(ReleaseMutex(h));
    }
    // Owned through one handle means owned through the other.
    ASSERT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    // The main thread now owns first. A probe through h times out if both handles lead to one
    // object, and succeeds if h is a different mutex.
    EXPECT_EQ(WaitInThread(h, 0), same ? WAIT_TIMEOUT : WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(first));
    CloseHandle(h);
  }
  // first was created under the bare name, so finding it with the prefix shows that the two
  // spellings are equal for opening as well.
  HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Shared");
  EXPECT_NE(opened, nullptr);
  CloseHandle(opened);
  CloseHandle(first);
  // Gone with its last handle.
  SetLastError(0);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Shared"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // With the old object gone, the same name makes a new mutex, and the last error is ERROR_SUCCESS
  // and not ERROR_ALREADY_EXISTS.
  HANDLE again = CreateMutexW(nullptr, FALSE, u"Shared");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(again);
}

TEST_F(MutexTest, AnsiNameIsTheSameMutex) {
  HANDLE w = CreateMutexW(nullptr, FALSE, u"AnsiName");
  HANDLE a = CreateMutexA(nullptr, FALSE, "AnsiName");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(a);
  CloseHandle(w);
}

TEST_F(MutexTest, BadNamesAndArguments) {
  std::u16string long_name(300, u'n');
  struct Case {
    const char16_t* name;
    DWORD error;
  };
  // A second backslash, or a prefix other than those accepted, counts as a missing path. A prefix
  // with nothing after it is an invalid name. The 300-character name is refused for its length.
  const Case cases[] = {
      {u"Global\\a\\b", ERROR_PATH_NOT_FOUND},
      {u"Session\\1\\x", ERROR_PATH_NOT_FOUND},
      {u"Global\\", ERROR_INVALID_NAME},
      {long_name.c_str(), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A null name asks CreateMutexW for an unnamed mutex, but OpenMutexW has nothing to look up and
  // reports a bad parameter.
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"NeverMade"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(MutexTest, OddNamesStayInsideTheMachine) {
  // These names hold parent steps, separators, wildcard characters, non-ASCII text and a lone dot.
  // Each must still be usable as a mutex name.
  const char16_t* names[] = {u"../../escape", u"a/b:c*?\"<>|", u"caf\u00e9 \u65e5\u672c", u"."};
  for (const char16_t* name : names) {
    HANDLE h = CreateMutexW(nullptr, TRUE, name);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(ReleaseMutex(h));
    CloseHandle(h);
  }
  std::filesystem::path sync = std::filesystem::path(machine_.root()) / "sync";
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(sync)) {
    EXPECT_EQ(e.path().parent_path(), sync);
    ++files;
  }
  // At least two files per name, eight for the four names, are still there although every handle
  // has been closed.
  EXPECT_GE(files, 2u * 4u);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(machine_.root()) / "escape.lck"));
}

TEST(MutexNoMachine, NamedNeedsAMachineUnnamedDoesNot) {
  VxpSetMachineRoot("/nonexistent/vrax/machine");
  SetLastError(0);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"NoMachine"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  // An unnamed mutex can be created, owned and released while the machine root does not exist.
  HANDLE h = CreateMutexW(nullptr, TRUE, nullptr);
  EXPECT_NE(h, nullptr);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
  // The root is process-wide state here, so the missing path must not stay set for tests that run
  // later.
  VxpSetMachineRoot(nullptr);
}

// ---- Mutexes across processes ----

TEST_F(MutexTest, ChildBlocksWhileParentOwns) {
  HANDLE m = CreateMutexW(nullptr, TRUE, u"Global\\CrossProcess");
  ASSERT_NE(m, nullptr);
  // 1: times out on the inherited handle, 2: times out on its own, 0: both as expected.
  auto child_waits = [&](DWORD expected) {
    return RunInChild([&] {
      if (WaitForSingleObject(m, 50) != expected) return 1;
      // Releasing here makes the second wait a fresh acquisition and not a re-entry. The release
      // after that wait keeps the child from exiting as owner, which would make the parent's later
      // wait report abandonment.
      if (expected == WAIT_OBJECT_0) ReleaseMutex(m);
      HANDLE own = OpenMutexW(SYNCHRONIZE, FALSE, u"CrossProcess");
      if (!own || WaitForSingleObject(own, 50) != expected) return 2;
      if (expected == WAIT_OBJECT_0) ReleaseMutex(own);
      return 0;
    });
  };
  // The forked child inherits the handle but not the parent's ownership, so both of its 50 ms
  // waits run out.
  EXPECT_EQ(child_waits(WAIT_TIMEOUT), 0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(child_waits(WAIT_OBJECT_0), 0);
  // The child's ownership ended with it, normally released: the parent gets it cleanly.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  ReleaseMutex(m);
  CloseHandle(m);
}

TEST_F(MutexTest, ExistenceIsSeenAcrossProcesses) {
  HANDLE m = CreateMutexW(nullptr, FALSE, u"Seen");
  ASSERT_NE(m, nullptr);
  int status = RunInChild([] {
    // The child has its own view: opening by name finds the parent's mutex on the machine.
    HANDLE other = CreateMutexW(nullptr, FALSE, u"Seen");
    if (!other || GetLastError() != ERROR_ALREADY_EXISTS) return 1;
    // A name nobody has made is the counter-check: it must come out as new, in the same child.
    HANDLE fresh = CreateMutexW(nullptr, FALSE, u"NotSeen");
    if (!fresh || GetLastError() != ERROR_SUCCESS) return 2;
    return 0;
  });
  EXPECT_EQ(status, 0);
  CloseHandle(m);
}

enum class OwnerDeath { kExit, kKill };

TEST_F(MutexTest, DeadOwnerProcessAbandonsIt) {
  for (OwnerDeath death : {OwnerDeath::kExit, OwnerDeath::kKill}) {
    HANDLE m = CreateMutexW(nullptr, FALSE, u"Global\\DeadOwner");
    ASSERT_NE(m, nullptr);
    // The child reports on ready that it owns the mutex, and the parent uses go to tell it to end.
    // The parent can thus test the mutex while the owner is known to be alive.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
      char ok = WaitForSingleObject(m, 1000) == WAIT_OBJECT_0 ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(3);
      char c;
      // In the kill case the parent sends no byte, so the child is still blocked here, owning the
      // mutex, when the signal arrives.
      if (read(go[0], &c, 1) != 1) _exit(4);
      if (death == OwnerDeath::kExit) _exit(0);  // ends while owning
      for (;;) pause();                          // killed while owning
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read below
    // return 0 and fail, where otherwise it would wait forever.
    close(ready[1]);
    close(go[0]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT);  // a live owner holds it
    if (death == OwnerDeath::kKill) {
      kill(pid, SIGKILL);
    } else {
      ASSERT_EQ(write(go[1], "x", 1), 1);
    }
    // Waiting for the child first makes sure that it is gone before the mutex is tested for
    // abandonment.
    waitpid(pid, nullptr, 0);
    close(ready[0]);
    close(go[1]);
    EXPECT_EQ(WaitForSingleObject(m, 2000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // released normally this time
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
  }
}

TEST_F(MutexTest, HeldMarkerIsInTheLockFileEvenWhenItStartedEmpty) {
  // The owner marks the lock file '1' while it holds the mutex and '0' after; a lock file
  // left empty (made but never written) is given its byte, not taken for abandoned.
  HANDLE m = CreateMutexW(nullptr, FALSE, u"Marked");
  ASSERT_NE(m, nullptr);
  const std::string lock = machine_.root() + "/sync/Marked.lck";
  // Emptied while nobody holds the mutex, to imitate a lock file that was created but never
  // written.
  ASSERT_EQ(truncate(lock.c_str(), 0), 0);
  auto marker = [&lock] {
    std::string bytes = vrax_test::TestMachine::ReadFile(lock);
    return bytes.empty() ? std::string("(empty)") : bytes.substr(0, 1);
  };
  EXPECT_EQ(marker(), "(empty)");
  // The first round starts from the empty file, the second from the '0' that the first release
  // left.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_EQ(marker(), "1");
    // Another process sees the mutex held, and clean once released.
    EXPECT_EQ(RunInChild([&] { return WaitForSingleObject(m, 0) == WAIT_TIMEOUT ? 0 : 1; }), 0);
    ASSERT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(marker(), "0");
    // The child must release what it gets. If it exited as owner, the next round's wait would find
    // an abandoned mutex.
    EXPECT_EQ(RunInChild([&] {
                DWORD r = WaitForSingleObject(m, 0);
                if (r == WAIT_OBJECT_0) ReleaseMutex(m);
                return r == WAIT_OBJECT_0 ? 0 : 1;
              }),
              0);
  }
  CloseHandle(m);
}

TEST_F(MutexTest, AbandonedMutexOfAGoneMachineObjectStartsFresh) {
  // A process that dies owning a mutex nobody else has open leaves nothing behind: the next
  // creator gets a new mutex, not an abandoned one.
  int status = RunInChild([] {
    // This is the only handle to the mutex anywhere, so the object ends together with the child.
    HANDLE m = CreateMutexW(nullptr, TRUE, u"Lonely");
    return m ? 0 : 1;  // exits owning it
  });
  ASSERT_EQ(status, 0);
  HANDLE m = CreateMutexW(nullptr, FALSE, u"Lonely");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // The mutex was created unowned, so this wait would return WAIT_ABANDONED if the dead child's
  // ownership had survived.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  ReleaseMutex(m);
  CloseHandle(m);
}

// ---- The creator's security descriptor ----

class MutexSecurityTest : public MutexTest {
 protected:
  void SetUp() override {
    // The SID must exist and the ACL must be initialised before the entry that joins them can be
    // added. The count of 2 means that only the first two sub-authorities are used.
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins_));
    ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl_), sizeof acl_, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl_), ACL_REVISION, MUTEX_ALL_ACCESS,
                                    admins_));
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION));
  }
  void TearDown() override { FreeSid(admins_); }

  HANDLE Create(const char16_t* name, bool with_sd, PACL dacl) {
    // The descriptor only points to the ACL, so dacl must stay valid until CreateMutexW has
    // returned. A null dacl marked as present is a null DACL, which is not the same as passing no
    // descriptor at all.
    SetSecurityDescriptorDacl(&sd_, TRUE, dacl, FALSE);
    SECURITY_ATTRIBUTES sa{sizeof sa, with_sd ? &sd_ : nullptr, FALSE};
    return CreateMutexW(&sa, FALSE, name);
  }

  PSID admins_ = nullptr;
  // The bytes are used as an ACL structure, so they need its alignment, which a plain BYTE array
  // would not guarantee.
  alignas(8) BYTE acl_[128];
  SECURITY_DESCRIPTOR sd_;
};

TEST_F(MutexSecurityTest, RecordsTheCreatorsDacl) {
  HANDLE m = Create(u"Secured", true, reinterpret_cast<PACL>(acl_));
  ASSERT_NE(m, nullptr);
  // A null buffer of size 0 asks for the size needed. The answer exceeds the bare header because
  // the DACL is stored with it.
  DWORD need = VxpGetMutexSecurity(m, nullptr, 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_GT(need, sizeof(SECURITY_DESCRIPTOR_RELATIVE));
  std::vector<BYTE> bytes(need);
  ASSERT_EQ(VxpGetMutexSecurity(m, bytes.data(), need), need);
  EXPECT_TRUE(IsValidSecurityDescriptor(bytes.data()));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(bytes.data(), &control, &revision));
  // A self-relative descriptor holds offsets in place of pointers, so its bytes mean the same in
  // another process and can be compared directly.
  EXPECT_TRUE(control & SE_SELF_RELATIVE);
  EXPECT_TRUE(control & SE_DACL_PRESENT);
  // Another handle by name, and another process, see the same record.
  HANDLE again = OpenMutexW(SYNCHRONIZE, FALSE, u"Secured");
  EXPECT_EQ(VxpGetMutexSecurity(again, nullptr, 0), need);
  CloseHandle(again);
  std::vector<BYTE> expected = bytes;
  EXPECT_EQ(RunInChild([&] {
              HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, u"Secured");
              std::vector<BYTE> seen(need);
              if (!h || VxpGetMutexSecurity(h, seen.data(), need) != need) return 1;
              return seen == expected ? 0 : 2;
            }),
            0);
  CloseHandle(m);
}

TEST_F(MutexSecurityTest, NothingRecordedForNullDaclOrNoDescriptor) {
  for (bool with_sd : {false, true}) {
    HANDLE m = Create(nullptr, with_sd, nullptr);  // with_sd: a null DACL
    ASSERT_NE(m, nullptr);
    // Zero is returned both when nothing is recorded and when the handle is bad. Only the last
    // error tells them apart, so it starts from a value that matches neither.
    SetLastError(99);
    EXPECT_EQ(VxpGetMutexSecurity(m, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(m);
  }
  EXPECT_EQ(VxpGetMutexSecurity(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A mutex started again by its first opener records that opener's descriptor, whether or not
// an earlier life left the same one on disk (an unchanged record is not written again).
TEST_F(MutexSecurityTest, EachLifeRecordsItsFirstOpenersDescriptor) {
  auto recorded = [](HANDLE m) {
    // The first call gets the size and the second fills the buffer. A mutex without a record gives
    // an empty vector.
    std::vector<BYTE> bytes(VxpGetMutexSecurity(m, nullptr, 0));
    if (!bytes.empty()) VxpGetMutexSecurity(m, bytes.data(), static_cast<DWORD>(bytes.size()));
    return bytes;
  };
  alignas(8) BYTE narrow[128];  // the same trustee, fewer rights
  ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(narrow), sizeof narrow, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(narrow), ACL_REVISION, SYNCHRONIZE,
                                  admins_));
  const PACL wide_dacl = reinterpret_cast<PACL>(acl_);
  const PACL narrow_dacl = reinterpret_cast<PACL>(narrow);
  std::vector<BYTE> of_wide, of_narrow;
  // The reference bytes are taken under two other names, so that "Lives" has no earlier record
  // when the main loop starts.
  for (PACL dacl : {wide_dacl, narrow_dacl}) {
    HANDLE m = Create(dacl == wide_dacl ? u"LivesW" : u"LivesN", true, dacl);
    ASSERT_NE(m, nullptr);
    (dacl == wide_dacl ? of_wide : of_narrow) = recorded(m);
    CloseHandle(m);
  }
  ASSERT_FALSE(of_wide.empty());
  // If both records were equal, the loop below could not notice a stale one.
  ASSERT_NE(of_wide, of_narrow);
  // The order covers the changes between lives: same again (wide, wide), replaced (wide to
  // narrow), removed (narrow to null) and written anew (null to wide). Closing the only handle at
  // the end of each round ends that life.
  for (PACL dacl : {wide_dacl, wide_dacl, narrow_dacl, PACL{}, wide_dacl, narrow_dacl}) {
    HANDLE m = Create(u"Lives", true, dacl);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));  // a new life
    const std::vector<BYTE> expected =
        dacl == wide_dacl ? of_wide : dacl == narrow_dacl ? of_narrow : std::vector<BYTE>{};
    EXPECT_EQ(recorded(m), expected);
    EXPECT_EQ(RunInChild([&] {
                HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, u"Lives");
                return h && recorded(h) == expected ? 0 : 1;
              }),
              0);
    CloseHandle(m);
  }
}

TEST_F(MutexSecurityTest, InvalidDescriptorIsRefused) {
  SECURITY_DESCRIPTOR bad{};
  // Any revision other than SECURITY_DESCRIPTOR_REVISION makes the descriptor invalid. The mutex
  // is then not created at all, instead of being made without a record.
  bad.Revision = 7;
  SECURITY_ATTRIBUTES sa{sizeof sa, &bad, FALSE};
  SetLastError(0);
  EXPECT_EQ(CreateMutexW(&sa, FALSE, u"BadSd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
}

// ---- Events ----

TEST(Event, AutoAndManualReset) {
  // The second argument selects manual reset and the third the initial state: aut starts signalled
  // and resets itself, man starts unsignalled and stays as it is set.
  HANDLE aut = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  HANDLE man = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(aut, nullptr);
  ASSERT_NE(man, nullptr);
  EXPECT_EQ(WaitForSingleObject(aut, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(aut, 0), WAIT_TIMEOUT);  // reset by the wait
  EXPECT_EQ(WaitForSingleObject(man, 10), WAIT_TIMEOUT);
  // The delay normally lets the main thread enter its endless wait first. If the event is set
  // earlier, the wait still succeeds, since a manual-reset event stays signalled.
  std::thread setter([&] {
    Sleep(20);
    SetEvent(man);
  });
  EXPECT_EQ(WaitForSingleObject(man, INFINITE), WAIT_OBJECT_0);
  setter.join();
  EXPECT_EQ(WaitForSingleObject(man, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(ResetEvent(man));
  EXPECT_EQ(WaitForSingleObject(man, 0), WAIT_TIMEOUT);
  HANDLE named = CreateEventW(nullptr, TRUE, FALSE, u"Ev");
  HANDLE same = CreateEventW(nullptr, TRUE, FALSE, u"Ev");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Both handles name one event, so setting it through the first must satisfy a wait on the
  // second.
  SetEvent(named);
  EXPECT_EQ(WaitForSingleObject(same, 0), WAIT_OBJECT_0);
  for (HANDLE h : {aut, man, named, same}) EXPECT_TRUE(CloseHandle(h));
  // aut was closed in the loop above, so the call is refused as one on a stale handle.
  EXPECT_FALSE(SetEvent(aut));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
