// The DC history in the settings store: its text form, what Open loads, what Close
// saves, and a store that fails or throws.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "correction/dc_history_store.h"
#include "correction/rb_filter.h"
#include "filter_fixture.h"
#include "platform/posix/memory_registry.h"

using correction::DCHistoryStore;
using correction::RBFilter;
using correction_test::Buffer;
using correction_test::MeasureAll;
using correction_test::Speech;
using platform::RegValue;

namespace {

// Checks how the DC history travels between the filter and a settings store under this one key: a
// count in DCHistorySize and one text per entry in DCHistory_0 onwards. The first tests take the
// text conversion alone; the others run through RBFilter, where Open loads and Close saves. Loaded
// and Store are the two helpers for that: Store prepares a registry, and Loaded opens and closes a
// filter on it and reads back what was saved. The last part replaces the registry with one that
// fails or throws, to show that the filter works without it.
const std::string kKey = "SOFTWARE\\ORV\\Moriva\\V01\\RBFilter";

// Trailing zeros are dropped, and leading zeros are not counted as digits: -0.000123456 still
// shows six. Smaller values such as -1e-5 change to the exponent form.
TEST(DCHistoryStore, EntryTextHasSixSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {-12.345678f, "-12.3457"},       {-6.0f, "-6"},      {0.0f, "0"},      {-96.0f, "-96"},
      {-0.000123456f, "-0.000123456"}, {-1e-5f, "-1e-05"}, {-20.5f, "-20.5"}};
  for (const Case& c : cases) EXPECT_EQ(DCHistoryStore::FormatEntry(c.value), c.text);
}

// Leading white space is skipped, reading stops at the first character that does not belong to the
// number, and a text without a number gives 0.
TEST(DCHistoryStore, EntryIsReadAsAtofWould) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"-12.3457", -12.3457}, {"  -7.5xyz", -7.5}, {"abc", 0.0}, {"", 0.0}, {"+3", 3.0},
               {"-1e1", -10.0},        {"\t-0.25", -0.25}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(DCHistoryStore::ParseEntry(c.text), c.value) << c.text;
  // A number too large for a double reads as NaN, not as an infinity.
  EXPECT_TRUE(std::isnan(DCHistoryStore::ParseEntry("-1e999")));
}

// The history that Open loads from a store holding values.
std::vector<float> Loaded(platform::MemoryRegistry& registry) {
  RBFilter filter(registry);
  EXPECT_EQ(filter.Open(), 0);
  // Count and mean are taken while the filter is open. The single entries are known only from what
  // Close writes, so the mean is compared with theirs to show that both describe the same history.
  const int count = filter.GetDCHistoryCount();
  const double mean = filter.GetDCHistoryMean();
  EXPECT_EQ(filter.Close(), 0);  // saves it back
  std::vector<float> saved;
  for (int i = 0; i < count; ++i)
    saved.push_back(float(
        DCHistoryStore::ParseEntry(registry.query(kKey, "DCHistory_" + std::to_string(i))->sz)));
  double sum = 0;
  for (float v : saved) sum += v;
  // An empty history has no mean to compare, and the division would be by zero.
  if (count > 0) {
    EXPECT_NEAR(mean, sum / count, 1e-4);
  }
  return saved;
}

// An empty text leaves that entry out of the registry, so a test can make a gap. The count is
// stored as given and need not match the number of texts.
void Store(platform::MemoryRegistry& registry, uint32_t count,
           const std::vector<std::string>& texts) {
  registry.set(kKey, "DCHistorySize", RegValue::Dword(count));
  for (size_t i = 0; i < texts.size(); ++i)
    if (!texts[i].empty())
      registry.set(kKey, "DCHistory_" + std::to_string(i), RegValue::Sz(texts[i]));
}

TEST(DCHistoryLoad, OpenKeepsTheFirst16ValidStoredEntries) {
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(std::to_string(-10 - i));
  std::vector<float> first16;
  for (int i = 0; i < 16; ++i) first16.push_back(float(-10 - i));

  // The accepted values run from -96 to 0 with both ends included: -96 and 0 are kept, 1.0 and
  // -100 dropped. A dropped entry leaves no gap, as the later ones move up. A count of 100 is
  // still read but 101 discards everything, and the text of 300 characters is dropped although its
  // number is valid.
  struct Case {
    const char* what;
    uint32_t count;
    std::vector<std::string> texts;
    std::vector<float> loaded;
  } cases[] = {
      {"nothing stored", 0, {}, {}},
      {"20 of 20", 20, twenty, first16},
      {"a count of 101", 101, twenty, {}},
      {"a count of 100", 100, twenty, first16},  // 80 missing entries read as 1.0 and dropped
      {"the count limits the reading", 2, twenty, {-10, -11}},
      {"a missing entry 3", 6, {"-1", "-2", "-3", "", "-5", "-6"}, {-1, -2, -3, -5, -6}},
      {"out of range texts", 4, {"1.0", "-100", "-96", "junk"}, {-96, 0}},  // atof("junk") = 0
      {"a text longer than the entry buffer", 2, {"-4" + std::string(298, ' '), "-5"}, {-5}},
  };
  for (const Case& c : cases) {
    platform::MemoryRegistry registry;
    // The first case skips Store altogether, so that even DCHistorySize is absent, which differs
    // from a stored count of 0.
    if (c.count > 0 || !c.texts.empty()) Store(registry, c.count, c.texts);
    EXPECT_EQ(Loaded(registry), c.loaded) << c.what;
  }
}

TEST(DCHistoryLoad, AnEntryOfTheWrongTypeIsDropped) {
  platform::MemoryRegistry registry;
  Store(registry, 3, {"-1", "", "-3"});
  // Store left entry 1 out, so the number written here is its only value; the entries on both
  // sides of it must survive.
  registry.set(kKey, "DCHistory_1", RegValue::Dword(5));
  EXPECT_EQ(Loaded(registry), (std::vector<float>{-1, -3}));
  platform::MemoryRegistry textCount;
  textCount.set(kKey, "DCHistorySize", RegValue::Sz("3"));
  textCount.set(kKey, "DCHistory_0", RegValue::Sz("-3"));
  EXPECT_EQ(Loaded(textCount), std::vector<float>{});  // an unreadable count is 0
}

TEST(DCHistorySave, CloseWritesTheMeasuredHistoryAndLeavesStaleEntries) {
  platform::MemoryRegistry registry;
  // Index 20 lies beyond the 16 entries that Close writes. It must remain as it is, and it does no
  // harm because the stored count limits what the next Open reads.
  registry.set(kKey, "DCHistory_20", RegValue::Sz("-33"));
  RBFilter filter(registry);
  ASSERT_EQ(filter.Open(), 0);
  // The noise comes first, as in normal calibration, and 24255 samples are eleven buffers of 2205.
  MeasureAll(filter, correction_test::Noise(24255, 100), &RBFilter::MeasureNoise);
  MeasureAll(filter, Speech(60, -18, 3, 100).samples, &RBFilter::MeasureSpeech);
  ASSERT_TRUE(filter.HasFullDCHistory());
  const double mean = filter.GetDCHistoryMean();
  ASSERT_EQ(filter.Close(), 0);

  EXPECT_EQ(registry.query(kKey, "DCHistorySize"), RegValue::Dword(16));
  double sum = 0;
  for (int i = 0; i < 16; ++i) {
    auto v = registry.query(kKey, "DCHistory_" + std::to_string(i));
    ASSERT_TRUE(v && v->type == platform::ValueType::Sz) << i;
    // Reading the text and formatting it again must give the same text, which shows that it was
    // saved in the form of FormatEntry.
    EXPECT_EQ(v->sz, DCHistoryStore::FormatEntry(float(DCHistoryStore::ParseEntry(v->sz))));
    sum += DCHistoryStore::ParseEntry(v->sz);
  }
  // The mean is not exact because the texts are rounded: -18.1234 keeps four decimals, an error of
  // up to 0.00005 per entry, well within the tolerance.
  EXPECT_NEAR(sum / 16, mean, 1e-3);
  EXPECT_EQ(registry.query(kKey, "DCHistory_20"), RegValue::Sz("-33"));

  // The next run starts with the same history.
  RBFilter next(registry);
  ASSERT_EQ(next.Open(), 0);
  EXPECT_EQ(next.GetDCHistoryCount(), 16);
  EXPECT_NEAR(next.GetDCHistoryMean(), mean, 1e-3);
}

// A settings store that cannot be opened, or that throws.
class BrokenRegistry : public platform::Registry {
 public:
  explicit BrokenRegistry(bool throws) : throws_(throws) {}
  bool keyExists(const std::string&) override { return Fail(); }
  bool createKey(const std::string&) override { return Fail(); }
  // The result of Fail is of no use here, as the return type differs; the call is needed for the
  // case that throws.
  std::optional<RegValue> query(const std::string&, const std::string&) override {
    Fail();
    return std::nullopt;
  }
  bool set(const std::string&, const std::string&, const RegValue&) override { return Fail(); }
  bool deleteValue(const std::string&, const std::string&) override { return Fail(); }
  bool deleteKey(const std::string&) override { return Fail(); }
  std::vector<std::string> valueNames(const std::string&) override {
    Fail();
    return {};
  }

 private:
  // Serves both kinds of failure: it throws, or it returns false for the caller to pass on.
  bool Fail() {
    if (throws_) throw std::runtime_error("settings store unavailable");
    return false;
  }
  bool throws_;
};

TEST(DCHistoryStoreFailure, IsIgnoredAndTheGainWaitsForTheFirstTarget) {
  for (bool throws : {false, true}) {
    BrokenRegistry registry(throws);
    RBFilter filter(registry);
    // Open must return 0 in both modes, so neither a false result nor an exception from the store
    // reaches the caller.
    ASSERT_EQ(filter.Open(), 0) << throws;
    Buffer b;
    b.Set(std::vector<int16_t>(2205, 12000));
    int peak = 0;
    filter.Process(&b.header, &b.header, peak);
    // The buffer is filled again before each call because Process gets the same header for input
    // and output and overwrites the samples. A second call is needed since the output lags one
    // buffer behind, so the first carries none of the 12000 samples.
    b.Set(std::vector<int16_t>(2205, 12000));
    filter.Process(&b.header, &b.header, peak);
    EXPECT_EQ(peak, -96) << "no history loaded: the leveler's gain is still 0";
    ASSERT_EQ(filter.SetTarget(-6), 0);
    b.Set(std::vector<int16_t>(2205, 12000));
    filter.Process(&b.header, &b.header, peak);
    EXPECT_GT(peak, -96);
    // Saving fails here as well, and Close still reports success.
    EXPECT_EQ(filter.Close(), 0) << throws;
  }
  // A working but empty store gives the gain of the target at once.
  platform::MemoryRegistry registry;
  RBFilter filter(registry);
  ASSERT_EQ(filter.Open(), 0);
  Buffer b;
  int peak = 0;
  // The same two buffers that gave -96 above now give a louder peak, without any call to
  // SetTarget.
  for (int i = 0; i < 2; ++i) {
    b.Set(std::vector<int16_t>(2205, 12000));
    filter.Process(&b.header, &b.header, peak);
  }
  EXPECT_GT(peak, -96);
}

}  // namespace
