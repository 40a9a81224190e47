#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/draw_mode.h"
#include "document/entry_frisket.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/frisket_transform.h"
#include "selection_fixture.h"

namespace {


frisket* Square(const std::string& name, int x0, int y0, int x1, int y1, uint16_t flags = kFrisketRendered) {
    auto* f = new frisket();
    f->name = name;
    f->flags = flags;
    f->points = {{x0 * kOne, y0 * kOne}, {x1 * kOne, y0 * kOne}, {x1 * kOne, y1 * kOne}, {x0 * kOne, y1 * kOne}, {x0 * kOne, y0 * kOne}};
    f->point_count = 4;
    frisket_bounds(f);
    return f;
}

frisket* Group(const std::string& name, std::vector<frisket*> members, bool open, uint16_t flags = 0) {
    auto* g = new frisket();
    g->name = name;
    g->is_group = 1;
    g->is_open = open ? 1 : 0;
    g->flags = flags;
    for (frisket* m : members) insqueue(g->sub_paths.prev, m);
    return g;
}

void Append(queue* list, frisket* f) { insqueue(list->prev, f); }

class FrisketListTest : public SelectionTest {
protected:
    std::vector<std::string> Names(queue* list, bool all, bool whole_groups) {
        std::vector<std::string> v;
        trav_q(list, [&](frisket* f) -> frisket* {
            v.push_back(f->name);
            return nullptr;
        }, all, whole_groups);
        return v;
    }
};

std::vector<std::string> g_walked;
std::vector<int> g_levels;
std::string g_stop_at;
int16_t Record(frisket* f, int16_t, int16_t level) {
    g_walked.push_back(f->name);
    g_levels.push_back(level);
    return f->name == g_stop_at ? 0 : 1;
}

TEST_F(FrisketListTest, NumberedWalkOrderLevelsAndWhereItStopped) {
    // Appended A, then G (open: M1 then an open H holding X), then a closed C holding Y, then B.
    frisket* x = Square("X", 0, 0, 1, 1);
    frisket* h = Group("H", {x}, true);
    frisket* g = Group("G", {Square("M1", 0, 0, 1, 1), h}, true);
    Append(&doc->friskets, Square("A", 0, 0, 1, 1));
    Append(&doc->friskets, g);
    Append(&doc->friskets, Group("C", {Square("Y", 0, 0, 1, 1)}, false));
    frisket* b = Square("B", 0, 0, 1, 1);
    Append(&doc->friskets, b);

    g_walked.clear(), g_levels.clear(), g_stop_at.clear();
    fri_list_traverse_init();
    fri_list_traverse(doc, Record, 1);
    EXPECT_EQ(g_walked, (std::vector<std::string>{"B", "C", "G", "H", "X", "M1", "A"}));
    EXPECT_EQ(g_levels, (std::vector<int>{1, 1, 1, 2, 3, 2, 1}));
    EXPECT_EQ(fri_list_traverse_term(), 7);
    EXPECT_EQ(x->group_level, 3);

    struct Stop {
        const char* at;
        picture* pic;
        frisket* group;
        frisket* outermost;
    };
    for (const Stop& s : {Stop{"B", doc, nullptr, nullptr}, Stop{"M1", nullptr, g, g}, Stop{"X", nullptr, h, g}}) {
        g_walked.clear(), g_levels.clear();
        g_stop_at = s.at;
        fri_list_traverse_init();
        fri_list_traverse(doc, Record, 1);
        EXPECT_TRUE(fri_aborted) << s.at;
        EXPECT_EQ(fri_containing_pic, s.pic) << s.at;
        EXPECT_EQ(fri_containing_fri, s.group) << s.at;
        EXPECT_EQ(fri_outermost_fri, s.outermost) << s.at;
        EXPECT_EQ(g_walked.back(), s.at);
    }
    EXPECT_EQ(fri_outermost_enclosing_group(b), nullptr);
    EXPECT_EQ(fri_outermost_enclosing_group(x), g);

    // Deselecting reaches members of closed groups too.
    for (frisket* f : {x, b}) f->flags |= kFrisketSelected;
    frisket* y = frisket::FromQueue(frisket::FromQueue(doc->friskets.prev->prev)->sub_paths.next);
    y->flags |= kFrisketSelected;
    fri_deselect_all_friskets();
    EXPECT_FALSE(are_selected_friskets(doc));
    EXPECT_EQ(des_elts, 7);
}

TEST_F(FrisketListTest, SelectedWalkTakesPartAsTheFlagsSay) {
    // A closed selected group K (members K1 unselected, K2 selected), an open unselected group O
    // (O1 selected, O2 not), a selected plain P and an unselected plain Q.
    Append(&doc->friskets, Square("Q", 0, 0, 1, 1, 0));
    Append(&doc->friskets, Square("P", 0, 0, 1, 1, kFrisketSelected));
    Append(&doc->friskets, Group("O", {Square("O1", 0, 0, 1, 1, kFrisketSelected), Square("O2", 0, 0, 1, 1, 0)}, true));
    Append(&doc->friskets, Group("K", {Square("K1", 0, 0, 1, 1, 0), Square("K2", 0, 0, 1, 1, kFrisketSelected)}, false, kFrisketSelected));
    struct Case {
        bool all, whole_groups;
        std::vector<std::string> want;
    };
    for (const Case& c : {Case{false, true, {"K", "O1", "P"}}, Case{false, false, {"K2", "K1", "O1", "P"}},
                          Case{true, true, {"K", "O2", "O1", "P", "Q"}}})
        EXPECT_EQ(Names(&doc->friskets, c.all, c.whole_groups), c.want) << c.all << c.whole_groups;

    // A replacement takes the selected flag over; a callback may free what it is given.
    frisket* replacement = Square("R", 0, 0, 1, 1, 0);
    frisket* p = frisket::FromQueue(doc->friskets.next->next);
    trav_q(&doc->friskets, [&](frisket* f) -> frisket* { return f == p ? replacement : nullptr; }, false, true);
    EXPECT_FALSE(p->flags & kFrisketSelected);
    EXPECT_TRUE(replacement->flags & kFrisketSelected);
    delete replacement;
    int freed = 0;
    trav_q(&doc->friskets, [&](frisket* f) -> frisket* {
        freefrisket(f);
        ++freed;
        return nullptr;
    }, true, false);
    EXPECT_EQ(freed, 6);
    delete_null_groups(&doc->friskets);
    EXPECT_TRUE(emptyqueue(&doc->friskets));
}

TEST_F(FrisketListTest, KillSetRerendersTheRest) {
    Append(&doc->friskets, Square("keep", 10, 10, 20, 20));
    frisket* gone = Square("gone", 30, 30, 40, 40, kFrisketRendered | kFrisketSelected);
    Append(&doc->friskets, Group("G", {gone}, true));
    change_friskets(doc);
    EXPECT_EQ(Sel(35, 35), 0u);
    EXPECT_EQ(Sel(15, 15), 0u);
    EXPECT_TRUE(paths_rendered(doc));
    EXPECT_EQ(selection_bounds(doc).right, 40);
    kill_set(doc);
    EXPECT_EQ(countqueue(&doc->friskets), 1);  // the emptied group went with its member
    EXPECT_EQ(Sel(35, 35), 255u);
    EXPECT_EQ(Sel(15, 15), 0u);
    EXPECT_EQ(selection_bounds(doc).right, 20);
}

TEST_F(FrisketListTest, CopyDerenderAndRerender) {
    frisket* a = Square("A", 0, 0, 2, 2, kFrisketRendered | kFrisketSelected);
    Append(&doc->friskets, a);
    copy_selected_friskets(&doc->friskets);
    ASSERT_EQ(countqueue(&doc->friskets), 2);
    frisket* c = frisket::FromQueue(a->next);
    EXPECT_EQ(c->name, "A");
    EXPECT_TRUE(c->flags & kFrisketSelected);
    EXPECT_FALSE(a->flags & kFrisketSelected);
    EXPECT_EQ(c->points[2].x, 2 * kOne);

    // On a layer, rendered paths become selected ones; on the document they only lose rendered.
    layer* l = make_floating_picture(doc, Rect{0, 0, 10, 10}, 0, true, 0, 0, false);
    ASSERT_NE(l, nullptr);
    frisket* on_layer = Square("L", 0, 0, 1, 1);
    Append(&l->friskets, Group("LG", {on_layer}, false));
    derender_all_friskets(l);
    EXPECT_EQ(on_layer->flags, kFrisketSelected);
    rerender_all_friskets(l);
    EXPECT_EQ(on_layer->flags, kFrisketRendered);
    derender_all_friskets(doc);
    EXPECT_FALSE(are_rendered_friskets(doc));
    EXPECT_FALSE(a->flags & kFrisketSelected);
    dispose_picture(l);

    queue none;
    initqueue(&none);
    EXPECT_TRUE(all_representative_friskets(&none));
    a->flags = kFrisketRepresentative;
    EXPECT_FALSE(all_representative_friskets(&doc->friskets));
    c->flags = kFrisketRepresentative;
    EXPECT_TRUE(all_representative_friskets(&doc->friskets));
}

TEST_F(FrisketListTest, FeatherOfTheFirstSelectedPath) {
    frisket* a = Square("A", 0, 0, 1, 1, kFrisketSelected);
    a->feather = 3 * kOne;
    frisket* b = Square("B", 0, 0, 1, 1, kFrisketSelected);
    b->feather = 7 * kOne;
    Append(&doc->friskets, a);
    Append(&doc->friskets, b);
    reset_feather();
    EXPECT_EQ(feather_radius, 7 * kOne);  // B was appended last and is met first
    b->flags = 0;
    reset_feather();
    EXPECT_EQ(feather_radius, 3 * kOne);
    a->flags = 0;
    reset_feather();
    EXPECT_EQ(feather_radius, 0);
}

TEST(FrisketTransformTest, PointFunctionsAsATable) {
    struct Case {
        const char* name;
        void (*setup)();
        frisket_point_fn fn;
        int32_t in[2], out[2];
    };
    const Case cases[] = {
        {"identity rotation", [] { rot_anchor[0] = 5 * kOne, rot_anchor[1] = 7 * kOne, rot_matrix[0] = kOne, rot_matrix[1] = 0, rot_matrix[2] = 0, rot_matrix[3] = kOne; },
         re_point, {123456, -654321}, {123456, -654321}},
        {"quarter turn", [] { rot_anchor[0] = rot_anchor[1] = 0, rot_matrix[0] = 0, rot_matrix[1] = -kOne, rot_matrix[2] = kOne, rot_matrix[3] = 0; },
         re_point, {2 * kOne, 0}, {0, 2 * kOne}},
        {"half scale", [] { oldcenter[0] = oldcenter[1] = newcenter[0] = newcenter[1] = 0, x_factor = y_factor = 0x8000; },
         sf_point, {-3 * kOne, -1}, {-3 * kOne / 2, 0}},
        {"scale about moved centres", [] { oldcenter[0] = kOne, oldcenter[1] = 0, newcenter[0] = 10 * kOne, newcenter[1] = kOne, x_factor = 2 * kOne, y_factor = kOne; },
         sf_point, {3 * kOne, 4 * kOne}, {14 * kOne, 5 * kOne}},
        {"flip across x = 5", [] { ff_axis = 5 * kOne, ff_horizontal = true; }, flip_point, {7 * kOne, 9}, {3 * kOne, 9}},
        {"skew along x", [] { skew_x_apply = false, skew_anchor[0] = 0, skew_anchor[1] = kOne, skew_x_factor = kOne / 2, skew_y_factor = 0; },
         sk_point, {0, 5 * kOne}, {2 * kOne, 5 * kOne}},
        {"magnify x only", [] { mag_x_apply = true, mag_y_apply = false, mag_anchor[0] = mag_anchor[1] = 0, mag_x_factor = 3 * kOne, mag_y_factor = 5 * kOne; },
         me_point, {kOne + 1, kOne}, {3 * kOne + 3, kOne}},
        {"magnify on whole pixels", [] { mag_x_apply = mag_y_apply = true, mag_anchor[0] = mag_anchor[1] = 0, mag_x_factor = mag_y_factor = kOne * 3 / 2; },
         me_point_constrained, {kOne + 1, 3 * kOne}, {2 * kOne, 5 * kOne}},
        {"general matrix", [] { frisket_oldcenter_x = frisket_oldcenter_y = 0, frisket_center_x = kOne, frisket_center_y = 0, frisket_xx = kOne, frisket_yx = kOne, frisket_xy = 0, frisket_yy = 2 * kOne; },
         ro_pt, {kOne, kOne}, {3 * kOne, 2 * kOne}},
    };
    for (const Case& c : cases) {
        c.setup();
        int32_t p[2] = {c.in[0], c.in[1]};
        c.fn(p);
        EXPECT_EQ(p[0], c.out[0]) << c.name;
        EXPECT_EQ(p[1], c.out[1]) << c.name;
    }
}

TEST(FrisketTransformTest, PathWalksAndQueues) {
    frisket* f = Square("F", 1, 1, 3, 3, kFrisketRendered | kFrisketRepresentative);
    frisket* hole = Square("H", 2, 2, 3, 3, kFrisketInverted);
    insqueue(&f->sub_paths, hole);
    f->control_points.push_back({7, kOne, kOne, 2 * kOne, kOne, kOne, 2 * kOne});
    f->control_point_count = 1;
    const int32_t delta[2] = {kOne, -kOne};
    translate_frisket(f, delta);
    EXPECT_EQ(f->points[4].x, 2 * kOne);  // the closing repeat moves too
    EXPECT_EQ(hole->points[0].y, kOne);
    EXPECT_EQ(f->control_points[0].kind, 7);
    EXPECT_EQ(f->control_points[0].handle2_y, kOne);
    EXPECT_EQ(f->bounds[0], 2 * kOne);
    EXPECT_TRUE(f->flags & kFrisketRepresentative);
    EXPECT_FALSE(f->flags & (kFrisketLocked | kFrisketControlPointsLocked));
    trans_frisket(f);
    EXPECT_FALSE(f->flags & kFrisketRepresentative);
    EXPECT_EQ(f->bounds[2], 5 * kOne);

    // Flipping twice about one axis is exact; translating a queue moves rendered paths only.
    queue list;
    initqueue(&list);
    insqueue(list.prev, f);
    frisket* still = Square("S", 0, 0, 1, 1, 0);
    insqueue(list.prev, still);
    const std::vector<frisket_point> before = f->points;
    flip_frisket_queue(&list, 12345, false);
    EXPECT_NE(f->points[0].y, before[0].y);
    flip_frisket_queue(&list, 12345, false);
    EXPECT_EQ(f->points[0].y, before[0].y);
    EXPECT_EQ(f->points[2].x, before[2].x);
    translate_frisket_queue(&list, 10 * kOne, 0);
    EXPECT_EQ(f->points[0].x, before[0].x + 10 * kOne);
    EXPECT_EQ(still->points[0].x, 0);
    free_frisket_queue(&list);
}

TEST_F(FrisketListTest, EntryPathHoldsAtMostFiveThousandPoints) {
    const int32_t unrotated[4] = {kOne, 0, 0, kOne};
    doc->transforms.Init(CFixedPoint2{0, 0}, CFixedPoint2{0, 0}, kOne, unrotated);  // window = picture
    ASSERT_TRUE(frisket_init());
    EXPECT_EQ(entry_frisket->point_count, 0);
    int32_t p[2] = {5 * kOne, 5 * kOne};
    frisket_next_point_pressure(doc, p, 1, false);  // before a first point: nothing
    EXPECT_EQ(entry_frisket->point_count, 0);
    frisket_first_point_pressure(doc, p, 100, false);
    for (int i = 1; i < 6000; ++i) {
        int32_t q[2] = {(5 + i % 50) * kOne, (5 - i % 7) * kOne};
        frisket_next_point_pressure(doc, q, 100 + i, i == 2);
    }
    EXPECT_EQ(entry_frisket->point_count, kEntryFrisketPoints);
    EXPECT_EQ(entry_frisket_pressure[kEntryFrisketPoints - 1], 100 + kEntryFrisketPoints - 1);
    EXPECT_EQ(entry_frisket_lines[2], 1);
    EXPECT_EQ(entry_frisket_lines[3], 0);
    EXPECT_EQ(entry_frisket->bounds[0], 5 * kOne);
    EXPECT_EQ(entry_frisket->bounds[2], 54 * kOne);
    EXPECT_EQ(entry_frisket->bounds[1], -1 * kOne);
    frisket_last_point_mark_line();
    EXPECT_EQ(entry_frisket_lines[kEntryFrisketPoints - 1], 1);
    EXPECT_EQ(entry_frisket_lines[kEntryFrisketPoints - 2], 1);
    EXPECT_EQ(entry_frisket_lines[kEntryFrisketPoints - 3], 0);
    const std::string first = entry_frisket->name;
    entry_frisket_init();
    EXPECT_NE(entry_frisket->name, first);
    EXPECT_EQ(entry_frisket->point_count, 0);
    frisket_term();
}

}  // namespace
