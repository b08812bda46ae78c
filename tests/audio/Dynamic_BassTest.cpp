// The run-time loader: all entry points bound or none, a second load that
// loads nothing, and the unload that frees the library first.
#include "shell/Dynamic_Bass.h"

#include "AudioFixture.h"
#include "platform/SharedLibrary.h"

namespace {

int BoundCount() {
  return (BASS_GetVersion != nullptr) + (BASS_Init != nullptr) + (BASS_MusicLoad != nullptr) +
         (BASS_ChannelPlay != nullptr) + (BASS_ChannelSetSync != nullptr) + (BASS_MusicFree != nullptr) +
         (BASS_Free != nullptr);
}

TEST(LoadBassLibrary, BindsEveryEntryPointOrNone) {
  struct TCase {
    std::string File;
    bool Loads;
  };
  const TCase Cases[] = {
      {RealLibrary(), true},
      {FakeLibrary("nosync"), false},  // lacks BASS_ChannelSetSync
      {"/nonexistent/libquil9audio.so", false},
      {"libq9-no-such-library.so", false},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(LoadBassLibrary(Case.File), Case.Loads) << Case.File;
    EXPECT_EQ(BassLibraryLoaded(), Case.Loads) << Case.File;
    EXPECT_EQ(BoundCount(), Case.Loads ? 7 : 0) << Case.File;
    UnloadBassLibrary();
    EXPECT_FALSE(BassLibraryLoaded());
    EXPECT_EQ(BoundCount(), 0);
  }
}

TEST(LoadBassLibrary, ASecondLoadAfterASuccessLoadsNothing) {
  ASSERT_TRUE(LoadBassLibrary(RealLibrary()));
  TBASS_GetVersion* const Bound = BASS_GetVersion;
  EXPECT_TRUE(LoadBassLibrary(FakeLibrary("oldversion")));
  EXPECT_TRUE(LoadBassLibrary("libq9-no-such-library.so"));
  EXPECT_EQ(BASS_GetVersion, Bound);
  EXPECT_EQ(BASS_GetVersion(), kBassVersion);
  UnloadBassLibrary();
}

TEST(UnloadBassLibrary, FreesTheLibraryBeforeUnloadingIt) {
  // A handle of our own keeps the fake in memory to read its count after.
  void* Fake = OpenSharedLibrary(FakeLibrary("noplay"));
  ASSERT_NE(Fake, nullptr);
  auto* Frees = reinterpret_cast<int (*)()>(LibraryEntry(Fake, "FakeBass_Frees"));
  ASSERT_NE(Frees, nullptr);
  UnloadBassLibrary();  // nothing loaded: no call
  EXPECT_EQ(Frees(), 0);
  ASSERT_TRUE(LoadBassLibrary(FakeLibrary("noplay")));
  UnloadBassLibrary();
  EXPECT_EQ(Frees(), 1);
  CloseSharedLibrary(Fake);
}

}  // namespace
