// The track's built-in self-test (SSeqTrackEdit::DoTest).
#include "SElementFactory.h"
#include "SSeqTrackEdit.h"

namespace {
bool Near(const STime& t, double low, double high)
{
    return t.GetDoubleValue() >= low && t.GetDoubleValue() <= high;
}
} // namespace

std::vector<SString> SSeqTrackEdit::DoTest()
{
    std::vector<SString> failures;
    auto check = [&failures](bool condition, const char16_t* text) {
        if (!condition)
            failures.emplace_back(text);
    };
    const STime length(30.1);
    auto sized = [&length](const SElementPtr& element) {
        if (element) {
            element->SetDuration(length);
            element->SetLength(length);
        }
        return element;
    };

    // 1. Empty.
    ClearElements();
    check(IsEmpty(), u"TE-01 = clearing elements container FAILED!");

    // 2. Five elements, made three ways.
    check(sized(CreateElement(SElementBase::kVantrelElement, STime(120.0))) != nullptr,
          u"TE-02 = making a vantrel element at time 120.0 FAILED!");
    check(sized(CreateElement(SElementBase::kVantrelElement, STime(0.0))) != nullptr,
          u"TE-03 = making a vantrel element at time 0.0 FAILED!");
    check(sized(CreateElement(SElementBase::kVantrelElement, STime(60.0))) != nullptr,
          u"TE-04 = making a vantrel element at time 60.0 FAILED!");
    if (SElementPtr made = sized(SElementFactory::Create(SElementBase::kVantrelElement)))
        AddElement(made, STime(240.0));
    check(GetNumElements() == 4, u"TE-05 = making a vantrel element via new call at time 240.0 FAILED!");
    if (SElementPtr made = sized(SElementFactory::Create(SElementBase::kVantrelElement)))
        AddElement(made, STime(180.0));
    check(GetNumElements() == 5, u"TE-06 = making a vantrel element via the ElementFactor at time 180.0 FAILED!");
    LogObject();

    // 3. [0, 30.1], [60, 90.1], [120, 150.1], [180, 210.1], [240, 270.1].
    check(!IsEmpty() && Near(m_Elements.back()->GetEnd(), 270.0, 271.0),
          u"TE-07 = end of sequence was not close to the expected end of 270.10");
    check(Near(GetLength(), 270.0, 271.0), u"TE-08 = length of sequence was not close to the expected end of 270.10");

    // 4. By time.
    check(GetElementAtTime(STime(75.0)) != nullptr, u"TE-09 = FAILED to find an element at time at 75.0 seconds");
    check(GetElementAtTime(STime(60.0)) != nullptr,
          u"TE-10 = FAILED to find an element at it's start time or 60.0 seconds");
    check(GetElementAtTime(STime(45.0)) == nullptr, u"TE-11 = found a non-existant element at time 45.0 seconds");
    check(GetElementAtTime(STime(59.99)) == nullptr, u"TE-12 = found a non-existant element at time 59.99 seconds");

    // 5. By index.
    const SElementPtr e0 = GetElement(0), e1 = GetElement(1), e2 = GetElement(2), e3 = GetElement(3),
                      e4 = GetElement(4);
    check(e0 != nullptr, u"TE-13 = FAILED to find an element at index 0 (first)");
    check(e4 != nullptr, u"TE-14 = FAILED to find an element at index 4 (last)");
    check(e2 != nullptr, u"TE-15 = FAILED to find an element at index 2 (middle)");
    check(GetElement(45) == nullptr, u"TE-16 = found an non-existant element at index 45");
    check(e1 && GetElementIterator(e1.get()) - m_Elements.begin() == 1,
          u"TE-17 = Incorrect iterator for element 1 returned");
    check(e3 && GetElementIterator(e3.get()) - m_Elements.begin() == 3,
          u"TE-18 = Incorrect iterator for element 3 returned");
    if (!e0 || !e1 || !e2 || !e3 || !e4) {
        ClearElements();
        return failures;
    }

    // 6. Neighbours.
    const SElementPtr next = GetNextElement(e2);
    check(next && next->GetStart() == STime(180.0), u"TE-19 = GetNextElement returned the wrong Element");
    check(next && GetPrevElement(next) == e2, u"TE-20 = GetPrevElement returned the wrong Element");
    check(!GetNextElement(e4), u"TE-21 = GetNextElement returned an element when it should not have.");
    check(!GetPrevElement(e0), u"TE-22 = GetPrevElement returned an element when it should not have.");

    // 7. Indexes of ranges.
    struct IndexCase {
        double start, end;
        bool found;
        uint32_t first, last; // kNoIndex: not checked
        const char16_t* text;
    };
    const IndexCase cases[] = {
        {70, 200, true, 1, 3, u"TE-23 = GetElementIndexes failed on multiple 'in element to in element'"},
        {119.99, 200, true, 2, 3, u"TE-24 = GetElementIndexes failed on multiple 'before element to in element'"},
        {60, 220, true, 1, 3, u"TE-24 = GetElementIndexes failed on multiple 'in element to after element'"},
        {60, 220, true, 1, 3, u"TE-24 = GetElementIndexes failed on multiple 'in element to after element'"},
        {70, 80, true, 1, kNoIndex, u"TE-23 = GetElementIndexes failed on single 'in element to in element'"},
        {119, 130, true, 2, kNoIndex, u"TE-24 = GetElementIndexes failed on single 'before element to in element'"},
        {70, 100, true, 1, kNoIndex, u"TE-25 = GetElementIndexes failed on single 'in element to after element'"},
    };
    auto indexes = [this](double start, double end, uint32_t& first, uint32_t& last) {
        return GetElementIndexes(SRangeTime(STime(start), STime(end)), first, last);
    };
    for (const IndexCase& c : cases) {
        uint32_t first = 0, last = 0;
        const bool found = indexes(c.start, c.end, first, last);
        check(found == c.found && first == c.first && (c.last == kNoIndex || last == c.last), c.text);
    }
    e0->SetStart(STime(10.0));
    uint32_t first = 0, last = 0;
    check(!indexes(50, 55, first, last), u"TE-26 = GetElementIndexes found element where none should be");
    check(!indexes(272, 400, first, last),
          u"TE-27 = GetElementIndexes found an element on a range in front of the first element");
    check(!indexes(0, 5, first, last),
          u"TE-28 = GetElementIndexes failed an element on a range after the last element");
    e0->SetStart(STime(0.0));

    // 8. Selection.
    e1->SetSelected(true);
    e3->SetSelected(true);
    e0->SetEnabled(false);
    e2->SetEnabled(false);
    check(GetFirstSelectedElement() == e1, u"TE-29 = GetFirstSelectedElement FAILED");
    check(GetLastSelectedElement() == e3, u"TE-30 = GetFirstSelectedElement FAILED");

    // 9. Filters.
    const SRangeTime range(STime(55.0), STime(125.0));
    struct FilterCase {
        int32_t criteria;
        bool ranged;
        size_t count;
        const char16_t* text;
    };
    const FilterCase filters[] = {
        {SElementBase::kSelectedElement, false, 2, u"TE-31 = GetElements(...selected...) FAILED"},
        {SElementBase::kNotSelectedElement, false, 3, u"TE-32 = GetElements(...unselected...) FAILED"},
        {SElementBase::kAnyElement, false, GetNumElements(), u"TE-33 = GetElements(...all...) FAILED"},
        {SElementBase::kAnyElement, true, 2, u"TE-34 = GetElements(...all...w/Range) FAILED"},
        {SElementBase::kSelectedElement, true, 1, u"TE-35 = GetElements(...selected...w/Range) FAILED"},
        {SElementBase::kNotSelectedElement, true, 1, u"TE-36 = GetElements(...unselected...w/Range) FAILED"},
        {SElementBase::kEnabledElement, false, 3, u"TE-37 = GetElements(...enabled...) FAILED"},
        {SElementBase::kNotEnabledElement, false, 2, u"TE-38 = GetElements(...disabled...) FAILED"},
        {SElementBase::kEnabledElement, true, 1, u"TE-39 = GetElements(...enabled...w/Range) FAILED"},
        {SElementBase::kNotEnabledElement, true, 1, u"TE-40 = GetElements(...disabled...w/Range) FAILED"},
    };
    SElementVector found;
    for (const FilterCase& f : filters) {
        found.clear();
        if (f.ranged)
            GetElements(found, SElementBase::kAudioElements, f.criteria, range);
        else
            GetElements(found, SElementBase::kAudioElements, f.criteria);
        check(found.size() == f.count, f.text);
    }

    // 10. Detaching and clearing.
    check(GetElementIndex(e1) != kNoIndex, u"TE-?? = element to delete not found");
    check(DetachElement(e1), u"TE-?? = detaching element 1 FAILED!");
    check(GetNumElements() == 4, u"TE-?? = number of elements is not 4 after detachment!");
    check(GetElementIndex(e1) == kNoIndex, u"TE-?? = detached element was still found in the element vector!");
    ClearElements();
    check(IsEmpty(), u"TE-?? = the element vector is not empty after clearing it!");
    return failures;
}
