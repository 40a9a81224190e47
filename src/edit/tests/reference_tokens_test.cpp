// The reference-layer tokens: text forms and clamping, the place token's padded path, playback
// of a new transform on a reference layer (its source point from the layer's origin, undo) and of
// the shapes' duplicate transform.
#include "document/reference_layers.h"
#include "edit/reference_tokens.h"
#include "layer_edit_fixture.h"

namespace reference_tokens_test {

using layer_edit_test::gLayerTokens;
using ReferenceTokens = layer_edit_test::LayerEditTest;

int gFreeCalls = 0, gCommitCalls = 0, gPlaced = 0;
std::string gPlacedPath;

// The total length stored in the first token `number` of a token stream (big-endian), or -1.
int TokenLength(const std::vector<unsigned char>& bytes, int number) {
    for (size_t i = 0; i + 8 <= bytes.size(); i += 2)
        if ((bytes[i] << 8 | bytes[i + 1]) == number && bytes[i + 2] == 0 && bytes[i + 3] == 0)
            return bytes[i + 4] << 24 | bytes[i + 5] << 16 | bytes[i + 6] << 8 | bytes[i + 7];
    return -1;
}

TEST_F(ReferenceTokens, LinesReadClampAndPrintBack) {
    const std::string text =
        "free_transform\ncommit_transform\n"
        "set_transform retain_mask 1 interpolation 0 source_x  0.00000 source_y  0.00000 forwards_xx  1.50000 "
        "forwards_xy  0.00000\n"
        "settransform2 forwards_yx  0.00000 forwards_yy  1.50000 backwards_xx  0.66666 backwards_xy  0.00000\n"
        "settransform3 backwards_yx  0.00000 backwards_yy  0.66666 dest_x 12.50000 dest_y  3.00000\n"
        "set_duplicate_transform h_offset 2.50 v_offset -1.00 h_scale    1.500 v_scale    0.500 slant 10.00 angle "
        "45.00\n";
    EXPECT_EQ(edit_test::Export(edit_test::Import(text)), text);
    const std::string clamped = edit_test::Export(edit_test::Import(
        "set_transform retain_mask 5 interpolation 1 source_x 0 source_y 0 forwards_xx 1 forwards_xy 0\n"
        "settransform2 forwards_yx 0 forwards_yy 1 backwards_xx 1 backwards_xy 0\n"
        "settransform3 backwards_yx 0 backwards_yy 1 dest_x 0 dest_y 0\n"
        "set_duplicate_transform h_offset 0 v_offset 0 h_scale 20 v_scale 1 slant 120 angle 0\n"));
    EXPECT_NE(clamped.find("retain_mask 1 interpolation 1"), std::string::npos) << clamped;
    EXPECT_NE(clamped.find("h_scale   10.000"), std::string::npos) << clamped;
    EXPECT_NE(clamped.find("slant 90.00"), std::string::npos) << clamped;
    bool ok = true;
    edit_test::Import("set_transform retain_mask 1 interpolation 0 source_x 0 source_y 0 forwards_xx 1 forwards_xy 0\n"
                      "settransform3 backwards_yx 0 backwards_yy 1 dest_x 0 dest_y 0\n",
                      &ok);
    EXPECT_FALSE(ok);
}

TEST_F(ReferenceTokens, PlacePathsArePaddedToAnEvenLength) {
    const char* tail = " retain_mask 0 pyramid 0 source_x 0 source_y 0 forwards_xx 1 forwards_xy 0\n"
                       "place2 forwards_yx 0 forwards_yy 1 backwards_xx 1 backwards_xy 0\n"
                       "place3 backwards_yx 0 backwards_yy 1 dest_x 0 dest_y 0\n";
    EXPECT_EQ(TokenLength(edit_test::Import(std::string("place \"ab\"") + tail), kTokenPlace), 64);   // 1 + 2 + pad
    EXPECT_EQ(TokenLength(edit_test::Import(std::string("place \"abc\"") + tail), kTokenPlace), 64);  // 1 + 3
    const std::string back = edit_test::Export(edit_test::Import(std::string("place \"abc\"") + tail));
    EXPECT_EQ(back.rfind("place \"abc\" retain_mask 0 pyramid 0", 0), 0u) << back;
}

TEST_F(ReferenceTokens, SetTransformTakesTheLayersOriginAndUndoes) {
    layer* src = make_picture_scrap(4, 4, 0x00102030u, false);
    src->bounds = Rect{0, 0, 4, 4};
    insqueue(doc->children.prev, src);
    const ref_trans identity = identity_ref_trans(0, 0);
    layer* r = create_reference(src, &identity, false);
    ASSERT_NE(r, nullptr);
    insqueue(doc->children.prev, r);
    Current(r);
    ASSERT_EQ(r->origin_h, -50);
    gLayerTokens.clear();
    ASSERT_TRUE(Play("set_transform retain_mask 3 interpolation 1 source_x 9 source_y 9 forwards_xx 1 forwards_xy 0\n"
                     "settransform2 forwards_yx 0 forwards_yy 1 backwards_xx 1 backwards_xy 0\n"
                     "settransform3 backwards_yx 0 backwards_yy 1 dest_x 10 dest_y 5\n"));
    const ref_trans now = get_ref_transform(r);
    EXPECT_EQ(now.source_x, -50 * 65536);
    EXPECT_EQ(now.source_y, -50 * 65536);
    EXPECT_EQ(ref_retain_mask(r), 1);
    EXPECT_EQ(ref_interpolation(r), kReferenceBilinear);
    EXPECT_EQ(r->bounds.left, 60);  // the source's corner (0, 0) lies 60 right of (-50, -50) -> dest 10
    ASSERT_FALSE(gLayerTokens.empty());
    EXPECT_EQ(gLayerTokens.back()[0], kTokenSetTransform);
    undo(false);
    EXPECT_EQ(get_ref_transform(r).dest_x, 0);
    EXPECT_EQ(r->bounds.left, 0);
}

TEST_F(ReferenceTokens, DuplicateTransformAndTheWorkersDoors) {
    ASSERT_TRUE(Play("set_duplicate_transform h_offset 2.5 v_offset -1 h_scale 1 v_scale 1 slant 0 angle 90\n"));
    EXPECT_EQ(dup_transform.dest_x, 163840);
    EXPECT_EQ(dup_transform.dest_y, -65535);  // the half is added before truncating toward zero
    standard_xform s{};
    transform_to_standard_xform(&dup_transform, &s);
    EXPECT_NEAR(s.angle, 102944, 8);
    dup_transform = identity_ref_trans(0, 0);

    gFreeCalls = gCommitCalls = gPlaced = 0;
    ReferenceTokenHost host;
    host.free_transform = [](canvas*) { ++gFreeCalls; };
    host.commit_transform = [](canvas*, cruiser*) { ++gCommitCalls; };
    host.place_file = [](const std::string& path, const ref_trans&, bool) {
        ++gPlaced;
        gPlacedPath = path;
    };
    SetReferenceTokenHost(host);
    Current(Bare("A", &doc->children));
    ASSERT_TRUE(Play("free_transform\ncommit_transform\n"));
    EXPECT_EQ(gFreeCalls, 1);
    EXPECT_EQ(gCommitCalls, 1);
    SetReferenceTokenHost(ReferenceTokenHost{});
}

}  // namespace reference_tokens_test
