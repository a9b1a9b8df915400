#include "game/least_forms.h"

#include <gtest/gtest.h>

// A least form counts the calls that reach it under its name; a second registration of the same
// call is ignored.
namespace least {
int32_t census_least_probe(int32_t value) {
    LEAST_FORM_REACHED();
    return value + 1;
}
} // namespace least
LEAST_FORM_SLOT(19, census_least_probe);

TEST(LeastFormsRegistry, ALeastFormCountsItsCallsUnderItsName) {
    const int32_t before = least_forms_count();
    least_form_register("census_least_probe_again", least_form_address(&least::census_least_probe), 20, kLeastFormCall);
    EXPECT_EQ(least_forms_count(), before);
    EXPECT_EQ(least::census_least_probe(1), 2);
    EXPECT_EQ(least::census_least_probe(2), 3);
    const LeastForm* form = least_form_named("census_least_probe");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form, least_form_of_address(least_form_address(&least::census_least_probe)));
    EXPECT_EQ(form->subsystem, 19);
    EXPECT_EQ(form->kind, kLeastFormSlot);
    EXPECT_EQ(form->reached, 2u);
    EXPECT_EQ(least_form_named("census_least_probe_again"), nullptr);
}
