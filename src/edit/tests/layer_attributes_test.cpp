// Token 91 (rename, move and method of the current layer): text form, clamping, the padded name
// field, playback and re-recording; and the Layer Attributes operation with undo and redo.
#include "document/layer_attributes.h"
#include "document/undo_entry.h"
#include "edit/layer_tokens.h"
#include "layer_edit_fixture.h"

namespace layer_attributes_test {

using layer_edit_test::gLayerTokens;
using LayerAttributes = layer_edit_test::LayerEditTest;

// The total length stored in the first token 91 of a token stream (big-endian), or -1.
int FloatNameLength(const std::vector<unsigned char>& bytes) {
    for (size_t i = 0; i + 8 <= bytes.size(); i += 2)
        if (bytes[i] == 0 && bytes[i + 1] == kTokenFloatName && bytes[i + 2] == 0 && bytes[i + 3] == 0)
            return bytes[i + 4] << 24 | bytes[i + 5] << 16 | bytes[i + 6] << 8 | bytes[i + 7];
    return -1;
}

TEST_F(LayerAttributes, NameTokenTextClampsAndPadsTheName) {
    const std::string text = "floating_name_and_options \"A\" top -5 left 7 algorithm 0\n"
                             "floating_name_and_options \"Sky\" top 0 left 0 algorithm 12\n";
    EXPECT_EQ(edit_test::Export(edit_test::Import(text)), text);
    EXPECT_EQ(edit_test::Export(edit_test::Import("floating_name_and_options \"B\" top 40000 left -40000 algorithm 30\n")),
              "floating_name_and_options \"B\" top 32767 left -32767 algorithm 25\n");
    const struct {
        const char* name;
        int length;
    } sizes[] = {{"abcd", 20}, {"abcde", 20}, {"", 16}};
    for (const auto& c : sizes)
        EXPECT_EQ(FloatNameLength(edit_test::Import(std::string("floating_name_and_options \"") + c.name +
                                                     "\" top 0 left 0 algorithm 0\n")),
                  c.length)
            << c.name;
    for (const char* bad : {"floating_name_and_options A top 1 left 2 algorithm 0\n",
                            "floating_name_and_options \"A\" top 1 algorithm 0\n",
                            "floating_name_and_options \"A\" top 1 left 2 algorithm 0 more\n"}) {
        bool ok = true;
        edit_test::Import(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST_F(LayerAttributes, NameTokenPlaybackRenamesMovesAndRecordsAgain) {
    picture* a = Current(Bare("A", &doc->children));
    undo_stack_entry* newest = newest_undo_entry(doc);
    ASSERT_TRUE(Play("floating_name_and_options \"Hill\" top 2 left -3 algorithm 11\n"));
    EXPECT_EQ(a->name, "Hill");
    EXPECT_EQ(a->bounds.top, 7);
    EXPECT_EQ(a->bounds.left, 2);
    EXPECT_EQ(a->composite_method, 11);
    EXPECT_EQ(newest_undo_entry(doc), newest);  // no undo step of its own
    EXPECT_EQ(gLayerTokens.back(), (std::vector<int>{kTokenFloatName, 0, 2, -3, 11}));
    // Nothing to change still marks the document changed.
    doc->changed.setSilently(false);
    ASSERT_TRUE(Play("floating_name_and_options \"Hill\" top 0 left 0 algorithm 11\n"));
    EXPECT_TRUE(doc->changed);
}

TEST_F(LayerAttributes, OperationRenamesMovesAndAnnotatesAsOneStep) {
    picture* a = Current(Bare("A", &doc->children));
    a->note = "first";
    const std::string note = "second";
    gLayerTokens.clear();
    ASSERT_TRUE(set_name_and_attributes(doc, a, "Sea", true, 1, 9, &note));
    EXPECT_EQ(a->name, "Sea");
    EXPECT_EQ(a->bounds.top, 1);
    EXPECT_EQ(a->bounds.left, 9);
    EXPECT_EQ(a->note, "second");
    ASSERT_FALSE(gLayerTokens.empty());
    EXPECT_EQ(gLayerTokens.back(), (std::vector<int>{kTokenFloatName, 0, -4, 4, 0}));
    undo(false);
    EXPECT_EQ(a->name, "A");
    EXPECT_EQ(a->bounds.top, 5);
    EXPECT_EQ(a->bounds.left, 5);
    EXPECT_EQ(a->note, "first");
    redo();
    EXPECT_EQ(a->name, "Sea");
    EXPECT_EQ(a->bounds.left, 9);
    EXPECT_EQ(a->note, "second");
    // No note given keeps the old one; no position keeps the place.
    ASSERT_TRUE(set_name_and_attributes(doc, a, "Sea", false, 0, 0, nullptr));
    EXPECT_EQ(a->note, "second");
    EXPECT_EQ(a->bounds.left, 9);
}

}  // namespace layer_attributes_test
