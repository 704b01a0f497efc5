/*
 * Checks that the state object passes on the change signals of its feature parts. The signal of a
 * part is emitted by hand for each value of its Field enum, and the fixture's `changes` must then
 * hold one state field of the same name.
 */
#include "viewmodels/AppStateTestSupport.h"

#include <QMetaEnum>

namespace {

using AppStatePartsTest = AppStateTest;

// Each field that `part` announces reaches the state object's watchers once,
// as the state object's field of the same name.
template <typename Part>
void expectAnnouncedByName(Part& part, std::vector<AppState::Field>& changes)
{
    // The enums are compared by key name through the meta-object system, since the same field may
    // have different numbers in the two.
    const QMetaEnum from = QMetaEnum::fromType<typename Part::Field>();
    const QMetaEnum to = QMetaEnum::fromType<AppState::Field>();
    for (int index = 0; index < from.keyCount(); ++index) {
        changes.clear();
        Q_EMIT part.changed(typename Part::Field(from.value(index)));
        // No entry would mean the field is not passed on, and two would mean it is passed on
        // twice. The ASSERT also guards the front() call below against an empty list.
        ASSERT_EQ(changes.size(), 1u) << from.key(index);
        EXPECT_STREQ(to.valueToKey(int(changes.front())), from.key(index));
    }
}

TEST_F(AppStatePartsTest, EveryFieldOfAFeaturePartIsAnnouncedAsTheFieldOfTheSameName)
{
    AppState& s = makeState();
    // A part is covered only if it is named here, so a new part needs its own line.
    expectAnnouncedByName(s.devCleanup(), changes);
    expectAnnouncedByName(s.deviceBackups(), changes);
    expectAnnouncedByName(s.fullDiskAccess(), changes);
    expectAnnouncedByName(s.hardware(), changes);
    expectAnnouncedByName(s.leftovers(), changes);
    expectAnnouncedByName(s.loginItemsState(), changes);
    expectAnnouncedByName(s.maintenance(), changes);
    expectAnnouncedByName(s.malware(), changes);
    expectAnnouncedByName(s.orphans(), changes);
    expectAnnouncedByName(s.privacy(), changes);
    expectAnnouncedByName(s.uninstaller(), changes);
}

}  // namespace
