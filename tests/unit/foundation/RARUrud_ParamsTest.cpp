// Parameter utilities: lookups, array values, copies and comparisons, lists brought up to a changed
// library part, and the parameter script run through the object tool's default.
#include <map>

#include "HostFixture.hpp"
#include "foundation/RARUrud.hpp"

using namespace FoundationTest;

namespace {

// The fixture adds nothing to HostTest; each test builds parameter lists by hand, passes them to
// RARUrud and reads back what is in the handles. The tests share one emulated host, so a test that
// replaces a library part, refuses its parameters, switches the current database or saves a tool
// default puts that back before it ends. Lists and array handles are not freed by the fixture:
// each test disposes what it made.
class Params : public HostTest {};

TEST_F(Params, LookupsByName)
{
    // The position in this initializer is the index the lookups must return: A is 0, tName is 1
    // and count is 2.
    API_AddParType** list = List({Real("A", 1), Text("tName", u"n"), Real("count", 3, APIParT_Integer)});
    EXPECT_EQ(RARUrud::GetParamIndex("A", list), 0);
    EXPECT_EQ(RARUrud::GetParamIndex("a", list), -1);  // case-sensitive
    EXPECT_EQ(RARUrud::GetParamIndex("count", list), 2);
    // A bare nullptr would fit more than one overload, so the casts here and for the memo pointer
    // below pick the one under test.
    EXPECT_EQ(RARUrud::GetParamIndex("A", static_cast<API_AddParType**>(nullptr)), -1);
    // The zeroed memo has a null params handle, which must read as an empty list and give -1.
    API_ElementMemo memo{};
    EXPECT_EQ(RARUrud::GetParamIndex("A", memo), -1);
    EXPECT_EQ(RARUrud::GetParamIndex("A", static_cast<const API_ElementMemo*>(nullptr)), -1);
    // The memo only borrows the handle. It is freed once, through list, at the end of the test;
    // disposing the memo as well would free it twice.
    memo.params = list;
    EXPECT_EQ(RARUrud::GetParamIndex("tName", memo), 1);
    EXPECT_EQ(RARUrud::GetParamIndex("count", memo, 2), -1);  // only the first two are searched

    GS::Array<int> idx;
    // The result has one entry per name asked for, in the order asked. The empty name finds
    // nothing, and a repeated name gets its index only the first time, so the second "count" is -1
    // although the parameter exists.
    RARUrud::GetParamIndexes(GS::Array<GS::UniString>{"count", "", "count"}, idx, list);
    EXPECT_EQ(idx.Std(), (std::vector<int>{2, -1, -1}));
    const char names[3][API_NameLen] = {"tName", "missing", "A"};
    // The fixed-size form takes names as char rows and writes into the caller's buffer. The 9s put
    // there beforehand show that -1 is really written for "missing" and not just left over.
    Int32 out[3] = {9, 9, 9};
    RARUrud::GetParamIndexes(names, 3, out, list);
    EXPECT_EQ(std::vector<Int32>(out, out + 3), (std::vector<Int32>{1, -1, 0}));

    // Each entry holds a key followed by its text. The last argument of GetAutoTextIndex chooses
    // which of the two is compared: true the key, false the text. That is why "key2" is found with
    // true and gives -1 with false.
    GS::Array<GS::ArrayFB<GS::UniString, 3u>> entries;
    entries.Push(GS::ArrayFB<GS::UniString, 3u>{"key1", "Text one"});
    entries.Push(GS::ArrayFB<GS::UniString, 3u>{"key2", "Text two"});
    EXPECT_EQ(RARUrud::GetAutoTextIndex(entries, "key2", true), 1);
    EXPECT_EQ(RARUrud::GetAutoTextIndex(entries, "Text one", false), 0);
    EXPECT_EQ(RARUrud::GetAutoTextIndex(entries, "key2", false), -1);
    ACAPI_DisposeAddParHdl(&list);
}

TEST_F(Params, ArrayValuesAreRowByRow)
{
    // Starts with no rows and three columns. The column count is what SetParamArray wraps the
    // values by when its last two arguments are 0.
    API_AddParType p = RealArray("p", 0, 3, {});
    GS::PagedArray<double, 8u> seven;
    for (int i = 1; i <= 7; ++i) seven.Push(i);
    // Seven values in rows of three make 7 / 3 = 2 whole rows. Indexes count from 0, so element
    // (1, 2) is value number 1 * 3 + 2 = 5, which is 6.0.
    RARUrud::SetParamArray(p, seven, 0, 0);
    EXPECT_EQ(p.dim1, 2);
    EXPECT_EQ(p.dim2, 3);
    EXPECT_EQ(RARUrud::GetDimReal(p, 1, 2), 6.0);
    EXPECT_EQ(Reals(p).size(), 7u);  // the seventh stays in the buffer outside the array
    EXPECT_EQ(RARUrud::GetDimReal(p, 5, 0), 0.0);  // outside the value
    Release(p);

    // A flat list declared with no columns: counted as one column, nothing divided by zero.
    API_AddParType flat = RealArray("flat", 0, 0, {});
    GS::PagedArray<double, 8u> three;
    for (int i = 1; i <= 3; ++i) three.Push(i * 10.0);
    RARUrud::SetParamArray(flat, three, 0, 0);
    EXPECT_EQ(flat.dim1, 3);
    // The declared 0 columns are kept, so code that multiplies dim1 by dim2 would get no elements.
    // Reading has to count one column as well: row 2 is element 2 * 1 + 0, which is 30.
    EXPECT_EQ(flat.dim2, 0);
    EXPECT_EQ(RARUrud::GetDimReal(flat, 2, 0), 30.0);
    Release(flat);

    // Fewer source columns than the array has: zero elements fill up what the rows lack.
    API_AddParType padded = RealArray("padded", 0, 3, {});
    GS::PagedArray<double, 8u> four;
    for (int i = 1; i <= 4; ++i) four.Push(i);
    // The third argument is the array's column count and the fourth that of the source. Four
    // values in rows of two are two rows, each one column short, so two zeros are added after the
    // values and the buffer holds 2 * 3 = 6 elements. dim1 still follows from the values handed
    // in: 4 / 3 = 1.
    RARUrud::SetParamArray(padded, four, 3, 2);
    EXPECT_EQ(Reals(padded), (std::vector<double>{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(padded.dim1, 1);
    Release(padded);

    API_AddParType t = TextArray("t", 1, 2, {u"x", u"y"});
    // An empty source gives zero rows, yet the buffer still holds one row of empty texts, here two
    // for the two columns.
    RARUrud::SetParamArray(t, GS::PagedArray<GS::UniString, 8u>(), 0, 0);
    EXPECT_EQ(t.dim1, 0);
    EXPECT_EQ(Texts(t.value.array), (std::vector<std::u16string>{u"", u""}));
    GS::PagedArray<GS::UniString, 8u> words;
    for (const char* w : {"one", "two", "three", "four"}) words.Push(GS::UniString(w));
    // Four words in two columns make two rows, so "three", the third word, is element (1, 0).
    RARUrud::SetParamArray(t, words, 2, 0);
    EXPECT_EQ(t.dim1, 2);
    char16_t out[API_UAddParStrLen];
    RARUrud::GetDimText(t, 1, 0, out);
    EXPECT_EQ(std::u16string(out), u"three");
    RARUrud::GetDimText(t, 2, 0, out);  // the row equal to the first dimension
    EXPECT_EQ(std::u16string(out), u"");
    // The column needs its own check: without it (0, 2) would be element 0 * 2 + 2 = 2 and return
    // "three" from the next row.
    RARUrud::GetDimText(t, 0, 2, out);
    EXPECT_EQ(std::u16string(out), u"");
    GS::PagedArray<GS::UniString, 8u> back;
    // Reading back flattens the array row by row, so the words return in the order they were set,
    // with index 3 the last one.
    RARUrud::GetParamArray(t, back);
    ASSERT_EQ(back.GetSize(), 4u);
    EXPECT_EQ(back[3], GS::UniString("four"));
    Release(t);
}

TEST_F(Params, HandleSizesNeverWrap)
{
    // One multiplication of an element count by an element size. The row with 1 << 61 needs a
    // 64-bit size_t.
    struct Case {
        std::size_t count, size;
        bool fits;
        GSSize bytes;
    };
    const Case cases[] = {
        {0, 8, true, 0},
        {268435455, 8, true, 2147483640},     // the last whole double below 2^31
        {268435456, 8, false, 0},             // 2^31 bytes: one more than a handle holds
        {1073741823, 2, true, 2147483646},
        {std::size_t{1} << 61, 8, false, 0},  // 2^64 bytes, 0 once wrapped
        {5368709120, 8, false, 0},            // 40 GiB, 0 once cut to 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The -1 makes sure that a size that fits is really written, including the 0 of an empty
        // handle. After a refusal the content of bytes is not checked, only the returned false.
        GSSize bytes = -1;
        EXPECT_EQ(RARUrud::HandleBytes(c.count, c.size, &bytes), c.fits);
        if (c.fits) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }

    // An array asked for more columns than a handle holds keeps its value.
    API_AddParType p = RealArray("p", 1, 2, {1, 2});
    GS::PagedArray<double, 8u> five;
    for (int i = 1; i <= 5; ++i) five.Push(i);
    // Five source rows of one column widened to 1073807362 columns need 5 * 1073807362 * 8 =
    // 42952294480 bytes. Cut to 32 bits that would be 2621520, a size that could well be allocated
    // and then overrun, so the call must refuse before it touches the value or the dimensions.
    RARUrud::SetParamArray(p, five, 1073807362, 1);
    EXPECT_EQ(Reals(p), (std::vector<double>{1, 2}));
    EXPECT_EQ(p.dim1, 1);
    EXPECT_EQ(p.dim2, 2);
    Release(p);
}

TEST_F(Params, GetDimTextStaysInsideItsBufferAndTheHandle)
{
    // An element of 300 units is cut to 255; a value without its last terminator is not read past.
    API_AddParType t = TextArray("t", 2, 1, {std::u16string(300, u'w'), u"z"});
    // The eight extra units are a guard zone behind the length GetDimText may fill. They are set
    // to '#' so that the first unit past that length shows whether anything was written there.
    char16_t out[API_UAddParStrLen + 8];
    std::fill(std::begin(out), std::end(out), u'#');
    RARUrud::GetDimText(t, 0, 0, out);
    EXPECT_EQ(std::u16string(out).size(), 255u);
    EXPECT_EQ(out[API_UAddParStrLen], u'#');
    BMhSetSize(t.value.array, BMGetHandleSize(t.value.array) - 4);  // "z" and its terminator gone
    // The dimension now claims three rows while the handle holds only the first text, so a check
    // against dim1 alone lets rows 1 and 2 through. The end of the text must come from the
    // handle's size, and both rows read as empty.
    t.dim1 = 3;
    RARUrud::GetDimText(t, 1, 0, out);
    EXPECT_EQ(std::u16string(out), u"");
    RARUrud::GetDimText(t, 2, 0, out);
    EXPECT_EQ(std::u16string(out), u"");
    Release(t);
}

TEST_F(Params, SameValueComparisons)
{
    // Copies of API_AddParType share the array handle, so moving the cases through the vector
    // makes no new handles. Each a and b is released exactly once, in the loop.
    struct Case {
        const char* what;
        API_AddParType a, b;
        bool anyColumns;
        bool same;
    };
    // The first two rows put the tolerance between 0.000009 and 0.00001. In the column cases the
    // 9s stand in the third column: with anyColumns only the two common columns count, so 1 2 / 3
    // 4 equals 1 2 9 / 3 4 9, while 5 against 4 in a common column still differs. The flat lists
    // have 0 columns, so a count of dim1 * dim2 would compare nothing and miss 3 against 4.
    std::vector<Case> cases = {
        {"within the tolerance", Real("v", 1.0), Real("v", 1.000009), false, true},
        {"a difference of 0.00001", Real("v", 1.0), Real("v", 1.00001), false, false},
        {"texts exactly", Text("t", u"abc"), Text("t", u"abc"), false, true},
        {"texts differ", Text("t", u"abc"), Text("t", u"abd"), false, false},
        {"2 and 3 columns", RealArray("p", 2, 2, {1, 2, 3, 4}), RealArray("p", 2, 3, {1, 2, 9, 3, 4, 9}), false, false},
        {"2 and 3 columns, any columns", RealArray("p", 2, 2, {1, 2, 3, 4}), RealArray("p", 2, 3, {1, 2, 9, 3, 4, 9}),
         true, true},
        {"any columns still compares the common ones", RealArray("p", 2, 2, {1, 2, 3, 5}),
         RealArray("p", 2, 3, {1, 2, 9, 3, 4, 9}), true, false},
        {"row counts differ", RealArray("p", 1, 2, {1, 2}), RealArray("p", 2, 2, {1, 2, 3, 4}), true, false},
        {"flat lists compare their values", RealArray("f", 3, 0, {1, 2, 3}), RealArray("f", 3, 0, {1, 2, 4}), false,
         false},
        {"equal flat lists", RealArray("f", 3, 0, {1, 2, 3}), RealArray("f", 3, 0, {1, 2, 3}), false, true},
        {"text arrays", TextArray("t", 2, 1, {u"a", u"b"}), TextArray("t", 2, 1, {u"a", u"c"}), false, false},
    };
    for (Case& c : cases) {
        EXPECT_EQ(RARUrud::IsSameParamValue(c.a, c.b, c.anyColumns), c.same) << c.what;
        Release(c.a);
        Release(c.b);
    }
}

TEST_F(Params, DeepCopySharesNoHandle)
{
    API_AddParType arr = RealArray("p", 1, 2, {1, 2});
    // The descriptions are a second handle beside the value. The copy has to duplicate it too, or
    // disposing both lists would free it twice.
    arr.arrayDescriptions = reinterpret_cast<char16_t**>(BMAllocateHandle(4));
    // From here the list owns the handles of arr, which is why arr is not released on its own.
    API_AddParType** source = List({Real("A", 1), arr, TextArray("t", 1, 1, {u"q"})});
    API_AddParType** copy = nullptr;
    ASSERT_EQ(RARUrud::BMAddParHandleToAddParHandle(source, &copy), NoError);
    ASSERT_EQ(Count(copy), 3);
    EXPECT_NE((*copy)[1].value.array, (*source)[1].value.array);
    EXPECT_NE((*copy)[1].arrayDescriptions, (*source)[1].arrayDescriptions);
    // Writing through the copy proves the separation by content, beyond the differing addresses:
    // the source must still hold 1 and 2.
    reinterpret_cast<double*>(*(*copy)[1].value.array)[0] = 99;
    EXPECT_EQ(Reals((*source)[1]), (std::vector<double>{1, 2}));
    ACAPI_DisposeAddParHdl(&copy);

    // A failed allocation on the way leaves the target as it was and the source intact.
    API_AddParType** untouched = reinterpret_cast<API_AddParType**>(0x1);
    // The whole copy needs a handle for the list, one for each of the two arrays and one for the
    // descriptions, so the failure strikes when part of the copy already exists. The pointer value
    // 1 is never dereferenced; it only shows that the target was not assigned.
    HostEmu::FailAllocationAfter(3);
    EXPECT_NE(RARUrud::BMAddParHandleToAddParHandle(source, &untouched), NoError);
    // Ends the forced failures, so that nothing later in the run is hit by them.
    HostEmu::FailAllocationAfter(0);
    EXPECT_EQ(untouched, reinterpret_cast<API_AddParType**>(0x1));
    EXPECT_EQ(Reals((*source)[1]), (std::vector<double>{1, 2}));
    ACAPI_DisposeAddParHdl(&source);
}

TEST_F(Params, SetParamValueNeedsTheSameTypeAndShape)
{
    API_AddParType target = RealArray("p", 1, 1, {5});
    API_AddParType single = Real("p", 3);
    RARUrud::SetParamValue(target, single, true);  // a number never becomes a handle
    EXPECT_EQ(Reals(target), (std::vector<double>{5}));
    API_AddParType source = RealArray("p", 2, 1, {8, 9});
    source.flags = API_ParFlg_Fixed;
    // The target takes over the shape with the values, going from one row to two, and gets a
    // handle of its own. The last argument decides whether the flags come along: false leaves them
    // at 0, true copies them in the call below.
    RARUrud::SetParamValue(target, source, false);
    EXPECT_EQ(target.dim1, 2);
    EXPECT_EQ(Reals(target), (std::vector<double>{8, 9}));
    EXPECT_NE(target.value.array, source.value.array);
    EXPECT_EQ(target.flags, 0);
    RARUrud::SetParamValue(target, source, true);
    EXPECT_EQ(target.flags, API_ParFlg_Fixed);
    API_AddParType t1 = Text("t", u"old"), t2 = Text("t", u"new");
    RARUrud::SetParamValue(t1, t2, false);
    EXPECT_EQ(std::u16string(t1.value.uStr), u"new");
    Release(target);
    Release(source);
}

TEST_F(Params, TransferParametersByName)
{
    API_AddParType fixedSource = Real("fixed", 2);
    fixedSource.flags = API_ParFlg_Fixed;
    // The two lists hold their parameters in different order and "onlyHere" has no partner in the
    // target, so a transfer by index would put values into the wrong parameters.
    API_AddParType** source = List({Real("same", 1), RealArray("arr", 1, 2, {3, 4}), fixedSource,
                                    Text("title", u"T"), Real("onlyHere", 5)});
    (*source)[3].typeID = APIParT_Title;
    API_AddParType** target =
        List({RealArray("arr", 1, 2, {0, 0}), Real("fixed", 0), Real("same", 1.000001), Text("title", u"X")});
    (*target)[3].typeID = APIParT_Title;

    // Only the array differs: it is copied and the result is false.
    EXPECT_FALSE(RARUrud::TransferParameters(source, target, false, true));
    EXPECT_EQ(Reals((*target)[0]), (std::vector<double>{3, 4}));
    EXPECT_EQ((*target)[1].value.real, 0.0);  // flag 0x0080 is passed over without `all`
    EXPECT_EQ(std::u16string((*target)[3].value.uStr), u"X");  // titles carry no value
    // The same kind of change now returns true: "fixed" goes from 0 to 2, but the last argument is
    // false, and in these calls a difference turns the result false only when that argument is
    // true.
    EXPECT_TRUE(RARUrud::TransferParameters(source, target, true, false));
    EXPECT_EQ((*target)[1].value.real, 2.0);
    (*source)[0].value.real = 7;
    EXPECT_TRUE(RARUrud::TransferParameters(source, target, false, false));
    // "same" stands first in the source and third in the target. The 7 arrives at index 2 because
    // the names are matched.
    EXPECT_EQ((*target)[2].value.real, 7.0);
    ACAPI_DisposeAddParHdl(&source);
    ACAPI_DisposeAddParHdl(&target);
}

TEST_F(Params, SetParamValToParamsReshapesArrays)
{
    // This list plays the library part: its entries fix the column counts, while the values and
    // the number of rows come from the parameter handed in. A call returns the index of the entry
    // it filled, or -1.
    API_AddParType** lib = List({TextArray("two", 2, 2, {}), TextArray("four", 2, 4, {}), RealArray("flat", 0, 0, {}),
                                 Real("n", 0, APIParT_Integer), RealArray("grid", 1, 2, {0, 0}), TextArray("tflat", 0, 0, {})});
    // Read as two rows of three columns: a b c and d e f.
    const std::vector<std::u16string> rows = {u"a", u"b", u"c", u"d", u"e", u"f"};
    API_AddParType three = TextArray("TWO", 2, 3, rows);  // names compare case-insensitively
    EXPECT_EQ(RARUrud::SetParamValToParams(lib, three, 0), 0);
    // Two columns take the first two of each row, so c and f are dropped. Copying the first four
    // elements in sequence would give a b c d instead.
    EXPECT_EQ(Texts((*lib)[0].value.array), (std::vector<std::u16string>{u"a", u"b", u"d", u"e"}));
    std::strcpy(three.name, "four");
    EXPECT_EQ(RARUrud::SetParamValToParams(lib, three, 0), 1);
    // With four columns each row is filled up at its own end, so the empty texts stand at 3 and 7
    // and not together at the end of the buffer.
    EXPECT_EQ(Texts((*lib)[1].value.array), (std::vector<std::u16string>{u"a", u"b", u"c", u"", u"d", u"e", u"f", u""}));
    EXPECT_EQ(RARUrud::SetParamValToParams(lib, three, 2), -1);  // never searched before the start

    // A flat list with no columns keeps all its values.
    API_AddParType flat = RealArray("flat", 3, 0, {1, 2, 3});
    EXPECT_EQ(RARUrud::SetParamValToParams(lib, flat, 0), 2);
    // The library entry is declared 0 by 0; dim1 becomes the number of values, and the
    // descriptions are made to match, one text for each of the three.
    EXPECT_EQ((*lib)[2].dim1, 3);
    EXPECT_EQ(Reals((*lib)[2]), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Texts(reinterpret_cast<GSHandle>((*lib)[2].arrayDescriptions)).size(), 3u);
    API_AddParType tflat = TextArray("tflat", 3, 0, {u"p", u"q", u"r"});
    EXPECT_EQ(RARUrud::SetParamValToParams(lib, tflat, 0), 5);
    EXPECT_EQ((*lib)[5].dim1, 3);
    EXPECT_EQ(Texts((*lib)[5].value.array), (std::vector<std::u16string>{u"p", u"q", u"r"}));

    // Numbers into a wider grid: missing columns are 0.
    API_AddParType narrow = RealArray("grid", 2, 1, {5, 6});
    EXPECT_EQ(RARUrud::SetParamValToParams(lib, narrow, 0), 4);
    // The entry had one row and two columns. It takes two rows from the value and keeps its
    // columns, so 5 and 6 each get a 0 behind them.
    EXPECT_EQ(Reals((*lib)[4]), (std::vector<double>{5, 0, 6, 0}));

    // The name matches but the type does not, and the answer is the same -1 as for a name that is
    // not there.
    API_AddParType wrongType = Real("n", 3, APIParT_RealNum);
    EXPECT_EQ(RARUrud::SetParamValToParams(lib, wrongType, 0), -1);
    API_AddParType n = Real("n", 3, APIParT_Integer);
    EXPECT_EQ(RARUrud::SetParamValToParams(lib, n, 0), 3);
    EXPECT_EQ((*lib)[3].value.real, 3.0);
    // The list holds copies of the array values, so the incoming parameters still own their
    // handles and are released separately. n and wrongType have none.
    Release(three);
    Release(flat);
    Release(tflat);
    Release(narrow);
    ACAPI_DisposeAddParHdl(&lib);
}

TEST_F(Params, ArrayDescriptionsAndLayouts)
{
    API_AddParType grid = RealArray("g", 2, 3, {1, 2, 3, 4, 5, 6});
    // Four descriptions for 2 * 3 = 6 elements: the count does not match, so all of them are
    // replaced by six empty texts.
    grid.arrayDescriptions = reinterpret_cast<char16_t**>(TextsHandle({u"a", u"b", u"c", u"d"}));
    API_AddParType texts = TextArray("t", 1, 2, {u"x", u"y"});
    // One description for two elements, but in a text array: this one is expected to stay as it
    // is.
    texts.arrayDescriptions = reinterpret_cast<char16_t**>(TextsHandle({u"only"}));
    API_AddParType flat = RealArray("f", 2, 0, {1, 2});
    // Two rows with 0 columns count as two elements, so these two descriptions match. A plain 2 *
    // 0 would call for none and lose them.
    flat.arrayDescriptions = reinterpret_cast<char16_t**>(TextsHandle({u"one", u"two"}));
    API_AddParType** list = List({grid, texts, flat});
    RARUrud::FixArrayDescriptions(&list);
    EXPECT_EQ(Texts(reinterpret_cast<GSHandle>((*list)[0].arrayDescriptions)), std::vector<std::u16string>(6, u""));
    EXPECT_EQ(Texts(reinterpret_cast<GSHandle>((*list)[1].arrayDescriptions)), (std::vector<std::u16string>{u"only"}));
    EXPECT_EQ(Texts(reinterpret_cast<GSHandle>((*list)[2].arrayDescriptions)), (std::vector<std::u16string>{u"one", u"two"}));

    // Differs from the first list in the case of "G" and in its row count, 9 against 2. Only the
    // column count of "G", changed from 3 to 2 below, makes the lists different.
    API_AddParType** other = List({RealArray("G", 9, 3, {}), TextArray("t", 1, 2, {}), RealArray("f", 2, 0, {})});
    EXPECT_TRUE(RARUrud::IsSameAddParams(list, other));  // rows and name case do not count
    (*other)[0].dim2 = 2;
    EXPECT_FALSE(RARUrud::IsSameAddParams(list, other));
    // Two missing lists are the same, while a missing list and a real one are not.
    EXPECT_TRUE(RARUrud::IsSameAddParams(nullptr, nullptr));
    EXPECT_FALSE(RARUrud::IsSameAddParams(list, nullptr));
    ACAPI_DisposeAddParHdl(&list);
    ACAPI_DisposeAddParHdl(&other);
}

TEST_F(Params, StoredListsFollowAChangedLibraryPart)
{
    double a = 0, b = 0;
    Int32 n = 0;
    API_AddParType** stored = nullptr;
    ASSERT_EQ(ACAPI_LibPart_GetParams(testPart, &a, &b, &n, &stored), NoError);
    (*stored)[2].value.real = 42;                      // count
    (*stored)[3].value.uStr[0] = u'y';                 // label
    reinterpret_cast<double*>(*(*stored)[4].value.array)[5] = 60;  // pList (1, 2)
    // Spoils the stored description, so that "Width" afterwards can only have come from the
    // library.
    std::fill_n((*stored)[0].uDescname, 10, u'?');

    // Unchanged layout: values stay, the library's descriptions come in.
    ASSERT_TRUE(RARUrud::UpdateParamsToActualLibrary(testPart, &stored, false));
    EXPECT_EQ(std::u16string((*stored)[0].uDescname), u"Width");
    EXPECT_EQ((*stored)[2].value.real, 42.0);

    // The part gains a parameter in the middle, its text list gets three columns and "count"
    // becomes a length.
    const std::string changed = WriteFile("changed.json", R"({"name": "Param Test",
  "mainGuid": "{7A1C0E10-0000-4000-8000-000000000001}", "revisionGuid": "{7A1C0E10-0000-4000-8000-0000000000B1}",
  "type": "object", "parameters": [
   {"name": "A", "type": "length", "value": 10.0},
   {"name": "B", "type": "length", "value": 4.0},
   {"name": "added", "type": "real", "value": 7.5},
   {"name": "count", "type": "length", "value": 1.5},
   {"name": "label", "type": "text", "value": "x"},
   {"name": "pList", "type": "real", "dims": [2, 3], "values": [0, 0, 0, 0, 0, 0]},
   {"name": "flat", "type": "real", "dims": [1, 0], "values": [0]},
   {"name": "tList", "type": "text", "dims": [2, 3], "values": []}]})");
    // The part is shared with other tests, so its original definition is kept at hand to be put
    // back at the end.
    const std::string original = WriteFile("original.json", TestPartJson());
    std::string error;
    ASSERT_TRUE(HostWorld::ReplaceLibPart(testPart, changed, &error)) << error;
    API_AddParType** kept = nullptr;
    // The update replaces the contents of stored, so a copy is taken first. The second mode, which
    // keeps array defaults, then starts from the same old list.
    ASSERT_EQ(RARUrud::BMAddParHandleToAddParHandle(stored, &kept), NoError);
    ASSERT_TRUE(RARUrud::UpdateParamsToActualLibrary(testPart, &stored, false));
    ASSERT_EQ(Count(stored), 8);
    // The updated list follows the order of the library, so the new parameter takes index 2 and
    // everything after it moves up by one.
    EXPECT_EQ(RARUrud::GetParamIndex("added", stored), 2);
    EXPECT_EQ((*stored)[2].value.real, 7.5);   // new: library default
    EXPECT_EQ((*stored)[3].value.real, 1.5);   // type changed: library default
    EXPECT_EQ(std::u16string((*stored)[4].value.uStr), u"y");
    EXPECT_EQ(Reals((*stored)[5]), (std::vector<double>{1, 2, 3, 4, 5, 60}));
    // The library declares one row without columns, but the three stored values set the length.
    EXPECT_EQ((*stored)[6].dim1, 3);
    EXPECT_EQ(Reals((*stored)[6]), (std::vector<double>{7, 8, 9}));
    // The stored 2 by 2 texts a b / c d go into three columns, so each row gets an empty text at
    // its end.
    EXPECT_EQ(Texts((*stored)[7].value.array), (std::vector<std::u16string>{u"a", u"b", u"", u"c", u"d", u""}));

    // Keeping array defaults leaves the arrays of the library.
    ASSERT_TRUE(RARUrud::UpdateParamsToActualLibrary(testPart, &kept, true));
    EXPECT_EQ(Reals((*kept)[5]), (std::vector<double>{0, 0, 0, 0, 0, 0}));
    // Single values still come over in this mode; only arrays are left to the library.
    EXPECT_EQ((*kept)[4].value.uStr[0], u'y');

    // A refused library list leaves the stored list alone.
    HostWorld::RefuseGetParams(testPart, true);
    API_AddParType** before = kept;
    // The handle itself is compared as well: on failure the caller must still own the same list,
    // neither freed nor replaced. GetParamsNum answers -1 here, which keeps a refusal apart from a
    // part with 0 parameters.
    EXPECT_FALSE(RARUrud::UpdateParamsToActualLibrary(testPart, &kept, false));
    EXPECT_EQ(kept, before);
    EXPECT_EQ(RARUrud::GetParamsNum(testPart), -1);
    HostWorld::RefuseGetParams(testPart, false);
    EXPECT_EQ(RARUrud::GetParamsNum(testPart), 8);
    ASSERT_TRUE(HostWorld::ReplaceLibPart(testPart, original, &error)) << error;
    ACAPI_DisposeAddParHdl(&stored);
    ACAPI_DisposeAddParHdl(&kept);
}

// A library part that loses a parameter, wherever it stood and whatever order the others then take: every
// stored value whose parameter is left comes over; nothing falls back to the library's default.
TEST_F(Params, StoredValuesSurviveALibraryPartThatLostAParameter)
{
    // The library's own list (A 10, B 4, count 5, label "x", pList 1..6, flat 7 8 9, tList a b c d) is the
    // stored one; the changed part declares every parameter it keeps with an empty default.
    const std::map<std::string, std::string> empty = {
        {"A", R"({"name": "A", "type": "length", "value": 0})"},
        {"B", R"({"name": "B", "type": "length", "value": 0})"},
        {"count", R"({"name": "count", "type": "integer", "value": 0})"},
        {"label", R"({"name": "label", "type": "text", "value": ""})"},
        {"pList", R"({"name": "pList", "type": "real", "dims": [1, 3], "values": [0, 0, 0]})"},
        {"flat", R"({"name": "flat", "type": "real", "dims": [1, 0], "values": [0]})"},
        {"tList", R"({"name": "tList", "type": "text", "dims": [1, 2], "values": []})"},
    };
    // Each layout lacks exactly one of the seven parameters. The last two also change the order,
    // so matching by position, or searching only onwards from the last match, would miss values.
    const std::vector<std::vector<std::string>> layouts = {
        {"B", "count", "label", "pList", "flat", "tList"},  // the first one lost
        {"A", "B", "label", "pList", "flat", "tList"},      // one in the middle
        {"A", "B", "count", "label", "pList", "flat"},      // the last one
        {"flat", "A", "B", "label", "pList", "tList"},      // one in the middle, and a later one moved first
        {"tList", "flat", "pList", "label", "B", "A"},      // one lost, the others reversed
    };
    const std::string original = WriteFile("original.json", TestPartJson());
    double a = 0, b = 0;
    Int32 n = 0;
    API_AddParType** stored = nullptr;
    ASSERT_EQ(ACAPI_LibPart_GetParams(testPart, &a, &b, &n, &stored), NoError);
    for (const std::vector<std::string>& layout : layouts) {
        std::string json = R"({"name": "Param Test", "mainGuid": "{7A1C0E10-0000-4000-8000-000000000001}",
  "revisionGuid": "{7A1C0E10-0000-4000-8000-0000000000C1}", "type": "object", "parameters": [)";
        std::string names;
        for (std::size_t k = 0; k < layout.size(); ++k) {
            // Puts the parameters of this layout together as a JSON list, with a comma before each
            // but the first. A name that is not in the map makes at() throw.
            json += (k > 0 ? ", " : "") + empty.at(layout[k]);
            names += layout[k] + " ";
        }
        SCOPED_TRACE(names);
        std::string error;
        ASSERT_TRUE(HostWorld::ReplaceLibPart(testPart, WriteFile("changed.json", json + "]}"), &error)) << error;
        API_AddParType** list = nullptr;
        // The update rewrites the list it is given, so every layout starts from a new copy and
        // stored keeps the original values for the next pass.
        ASSERT_EQ(RARUrud::BMAddParHandleToAddParHandle(stored, &list), NoError);
        ASSERT_TRUE(RARUrud::UpdateParamsToActualLibrary(testPart, &list, false));
        ASSERT_EQ(Count(list), static_cast<Int32>(layout.size()));
        for (std::size_t k = 0; k < layout.size(); ++k) {
            const API_AddParType& p = (*list)[k];
            const std::string& name = layout[k];
            // The list must stand in the library's order, which is the layout's, and not in the
            // order it was stored in.
            EXPECT_EQ(std::string(p.name), name);
            if (name == "A") { EXPECT_EQ(p.value.real, 10.0); }
            if (name == "B") { EXPECT_EQ(p.value.real, 4.0); }
            if (name == "count") { EXPECT_EQ(p.value.real, 5.0); }
            if (name == "label") { EXPECT_EQ(std::u16string(p.value.uStr), u"x"); }
            // The changed part declares only one row of three. The stored two rows must both
            // arrive, so the row count may not be taken from the library.
            if (name == "pList") { EXPECT_EQ(Reals(p), (std::vector<double>{1, 2, 3, 4, 5, 6})); }
            if (name == "flat") { EXPECT_EQ(Reals(p), (std::vector<double>{7, 8, 9})); }
            if (name == "tList") { EXPECT_EQ(Texts(p.value.array), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"})); }
        }
        ACAPI_DisposeAddParHdl(&list);
    }
    std::string error;
    ASSERT_TRUE(HostWorld::ReplaceLibPart(testPart, original, &error)) << error;
    ACAPI_DisposeAddParHdl(&stored);
}

TEST_F(Params, LibraryPartIdentity)
{
    // The element type, whether it has parameters, and the library type it maps to, 0 when it has
    // none.
    struct Row {
        API_ElemTypeID type;
        bool hasParameters;
        API_LibTypeID libType;
    };
    // The mapping is no fixed offset: 4 to 7 give 2 to 5, but 17 gives 6.
    for (const Row& r : {Row{4, true, 2}, Row{5, true, 3}, Row{6, true, 4}, Row{7, true, 5}, Row{17, true, 6},
                         Row{44, false, 0}, Row{1, false, 0}, Row{20, false, 0}}) {
        EXPECT_EQ(RARUrud::HasParameters(r.type), r.hasParameters) << r.type;
        EXPECT_EQ(RARUrud::GetLibType(r.type), r.libType) << r.type;
    }
    GS::UniString name("Param Test"), missing("No Such Part");
    EXPECT_EQ(RARUrud::GetLibraryIndex(&name), testPart);
    // An unknown name gives 0, while an element whose type has no library part gives -1, as the
    // line shows below. Callers have to treat both as nothing found.
    EXPECT_EQ(RARUrud::GetLibraryIndex(&missing), 0);
    API_Element line;
    line.header.typeID = API_LineID;
    EXPECT_EQ(RARUrud::GetLibraryIndex(line), -1);

    API_Guid obj = CreateObject(testPart, 0, 0);
    API_Element e = Get(obj);
    EXPECT_EQ(RARUrud::GetLibraryIndex(e), testPart);
    // Read in the floor plan also while a section is current.
    API_Guid cut{};
    // The section is created inside Command, and its GUID leaves the lambda through the captured
    // variable, since the lambda's return value is the error code.
    ASSERT_EQ(Command("Cut", [&]() -> GSErrCode {
                  API_Element c;
                  c.header.typeID = API_CutPlaneID;
                  c.header.layer = 1;
                  GSErrCode err = ACAPI_Element_Create(&c, nullptr);
                  cut = c.header.guid;
                  return err;
              }),
              NoError);
    // The object stands in the floor plan, so with the section current its ID can only be read by
    // switching databases. The check after the read makes sure that the section is current again.
    HostWorld::SetCurrentDatabase(APIWind_SectionID, cut);
    char unid[API_UniqueIdLen];
    ASSERT_EQ(RARUrud::GetLibPartUnID(e.header, unid), NoError);
    // The first 38 characters are the main GUID: 36 characters and two braces.
    EXPECT_EQ(std::string(unid).substr(0, 38), kTestPart);
    EXPECT_EQ(HostWorld::CurrentDatabaseType(), APIWind_SectionID);
    char tiny[10];
    ASSERT_EQ(RARUrud::GetLibPartUnID(e.header, tiny, sizeof tiny), NoError);
    // Ten bytes leave room for nine characters and the terminator, so the ID is cut and still ends
    // properly.
    EXPECT_EQ(std::string(tiny), std::string(kTestPart).substr(0, 9));
    HostWorld::SetCurrentDatabase(APIWind_FloorPlanID);
}

TEST_F(Params, ParameterScriptRunsThroughTheObjectDefault)
{
    // The script is expected to give this name for iCategory 3, so the parameter's value runs one
    // ahead of the index used here.
    HostWorld::SetCategoryName(2, u"Trees");
    // Records the tool default before any call changes it; its library index is compared again
    // after each restore. Setting the type ID selects the tool.
    API_Element before;
    before.header.typeID = API_ObjectID;
    API_ElementMemo beforeMemo{};
    ASSERT_EQ(ACAPI_Element_GetDefaults(&before, &beforeMemo), NoError);
    ACAPI_DisposeElemMemoHdls(&beforeMemo);

    double a = 0, b = 0;
    Int32 n = 0;
    API_AddParType** list = nullptr;
    ASSERT_EQ(ACAPI_LibPart_GetParams(scriptPart, &a, &b, &n, &list), NoError);
    const double three = 3;
    // The name and the number set one parameter for the run. categoryName then comes back as
    // "Trees", so the script has worked with the new value and its results were read into the
    // list.
    ASSERT_TRUE(RARUrud::UpdateParameters2(scriptPart, API_ObjectID, &list, "iCategory", &three, nullptr));
    EXPECT_EQ((*list)[RARUrud::GetParamIndex("iCategory", list)].value.real, 3.0);
    EXPECT_EQ(std::u16string((*list)[RARUrud::GetParamIndex("categoryName", list)].value.uStr), u"Trees");
    EXPECT_EQ(std::u16string((*list)[RARUrud::GetParamIndex("prevCategoryName", list)].value.uStr), u"Trees");

    // The tool default is back as it was.
    API_Element after;
    after.header.typeID = API_ObjectID;
    API_ElementMemo afterMemo{};
    ASSERT_EQ(ACAPI_Element_GetDefaults(&after, &afterMemo), NoError);
    ACAPI_DisposeElemMemoHdls(&afterMemo);
    EXPECT_EQ(after.object.libInd, before.object.libInd);

    // While a default is saved, it stays changed until it is restored.
    RARUrud::StoreDefaultElem(API_ObjectID);
    EXPECT_TRUE(RARUrud::defElemStored);
    // With no name given, the list is used as it is. The flag set by StoreDefaultElem keeps this
    // call from putting the default back, which is why the library index read next is that of
    // scriptPart.
    ASSERT_TRUE(RARUrud::UpdateParameters2(scriptPart, API_ObjectID, &list, nullptr, nullptr, nullptr));
    ASSERT_EQ(ACAPI_Element_GetDefaults(&after, &afterMemo), NoError);
    ACAPI_DisposeElemMemoHdls(&afterMemo);
    EXPECT_EQ(after.object.libInd, scriptPart);
    RARUrud::RestoreDefaultElem();
    EXPECT_FALSE(RARUrud::defElemStored);
    // Restoring also clears the saved element; its type 0 marks that nothing is saved.
    EXPECT_EQ(RARUrud::defElem.header.typeID, 0);
    ASSERT_EQ(ACAPI_Element_GetDefaults(&after, &afterMemo), NoError);
    ACAPI_DisposeElemMemoHdls(&afterMemo);
    EXPECT_EQ(after.object.libInd, before.object.libInd);
    RARUrud::RestoreDefaultElem();  // nothing saved: nothing happens
    ACAPI_DisposeAddParHdl(&list);

    // The default's sizes A and B come from the first two parameters only when they are single
    // numbers; otherwise they are 1, the size of a part that declares none.
    constexpr const char* kTextFirst = "{7A1C0E10-0000-4000-8000-000000000003}";
    constexpr const char* kTextSecond = "{7A1C0E10-0000-4000-8000-000000000004}";
    // The two extra parts are loaded only if they are not in the host already, so that a repeated
    // run does not load them twice.
    if (HostWorld::FindLibPart(kTextFirst) == 0) {
        std::string error;
        ASSERT_TRUE(HostWorld::LoadLibrary(WriteFile("sizes.json", R"({"parts": [
 {"name": "Text First", "mainGuid": "{7A1C0E10-0000-4000-8000-000000000003}",
  "revisionGuid": "{7A1C0E10-0000-4000-8000-0000000000A3}", "type": "object",
  "parameters": [
   {"name": "label", "type": "text", "value": "x"},
   {"name": "rows", "type": "real", "dims": [2, 1], "values": [3, 4]}]},
 {"name": "Text Second", "mainGuid": "{7A1C0E10-0000-4000-8000-000000000004}",
  "revisionGuid": "{7A1C0E10-0000-4000-8000-0000000000A4}", "type": "object",
  "parameters": [
   {"name": "A", "type": "length", "value": 2.5},
   {"name": "label", "type": "text", "value": "x"}]}
]})"),
                                        &error))
            << error;
    }
    struct SizesCase {
        const char* part;
        double a, b;
    };
    // The first part starts with a text followed by an array of 3 and 4, so neither gives a size
    // and both are 1. The second starts with the number 2.5 followed by a text, so only the first
    // size is taken from the list.
    for (const SizesCase& c : {SizesCase{kTextFirst, 1.0, 1.0}, SizesCase{kTextSecond, 2.5, 1.0}}) {
        SCOPED_TRACE(c.part);
        const Int32 part = HostWorld::FindLibPart(c.part);
        ASSERT_GT(part, 0);
        ASSERT_EQ(ACAPI_LibPart_GetParams(part, &a, &b, &n, &list), NoError);
        // Saving first is what makes the check possible: without it the update would restore the
        // default before its sizes could be read.
        RARUrud::StoreDefaultElem(API_ObjectID);
        EXPECT_TRUE(RARUrud::UpdateParameters2(part, API_ObjectID, &list, nullptr, nullptr, nullptr));
        ASSERT_EQ(ACAPI_Element_GetDefaults(&after, &afterMemo), NoError);
        ACAPI_DisposeElemMemoHdls(&afterMemo);
        EXPECT_EQ(after.object.libInd, part);
        // The first size arrives as xRatio and the second as yRatio.
        EXPECT_EQ(after.object.xRatio, c.a);
        EXPECT_EQ(after.object.yRatio, c.b);
        RARUrud::RestoreDefaultElem();
        // list receives a new handle in every pass, so it is freed before the next one.
        ACAPI_DisposeAddParHdl(&list);
    }

    // Descriptions from the library.
    API_AddParType** blank = List({Real("A", 1), Real("B", 2)});
    // The list was built by hand with only names and values; the description is looked up in the
    // part and written into the existing entries, so the handle itself does not change.
    RARUrud::FillDescription(testPart, blank);
    EXPECT_EQ(std::u16string((*blank)[0].uDescname), u"Width");
    ACAPI_DisposeAddParHdl(&blank);
}

}  // namespace
