/*
 * Feeds small XML score documents to GPIFReader and compares the songs it returns with expected
 * values, from bar headers and note techniques to documents that must be refused. Doc supplies a
 * valid song of one bar and one note; a test overwrites some of its lists, xml() joins them, and
 * read() hands the bytes to the reader. The lists refer to each other by id: a master bar names
 * bars, a bar its voices, a voice its beats, and a beat its notes and rhythm. A replaced list must
 * therefore keep the ids that the other lists still use.
 */
#include "GPPrinters.h"
#include "ReaderTestSupport.h"

#include "gp/GPIFReader.h"

#include <gtest/gtest.h>

using namespace fv;
using fvtest::Bytes;

namespace {

// A score document assembled from its lists; each field holds the inner XML of that list.
struct Doc {
    std::string root = "GPIF";
    // CDATA lets the title hold a bare ampersand, and the spaces around the album name are there
    // to be trimmed.
    std::string score =
        "<Title><![CDATA[Riff & Roll]]></Title><Artist>The Band</Artist><Album> Live </Album>";
    std::string masterTrack;
    // Pitches are listed from the lowest string up, the reverse of GPTrack::strings.
    std::string tracks = R"(<Track id="0"><Name>Guitar</Name>
        <Properties><Property name="Tuning"><Pitches>40 45 50 55 59 64</Pitches></Property></Properties></Track>)";
    std::string masterBars = "<MasterBar><Time>4/4</Time><Bars>0</Bars></MasterBar>";
    // A -1 marks a voice slot that is not used, so this bar has one voice.
    std::string bars = R"(<Bar id="0"><Voices>0 -1 -1 -1</Voices></Bar>)";
    std::string voices = R"(<Voice id="0"><Beats>0</Beats></Voice>)";
    std::string beats = R"(<Beat id="0"><Rhythm ref="0"/><Notes>0</Notes></Beat>)";
    std::string notes = note(0, 3);
    std::string rhythms = R"(<Rhythm id="0"><NoteValue>Quarter</NoteValue></Rhythm>)";

    // The string is counted from 0 at the lowest, while GPNote counts from 1 at the highest. With
    // six strings the result is 6 - string: 0 becomes 6 and 5 becomes 1. The extra XML goes inside
    // Properties, after the fret, so it can also override the string or fret.
    static std::string note(int string, int fret, const std::string& more = {}, int id = 0) {
        return "<Note id=\"" + std::to_string(id) + "\"><Properties><Property name=\"String\"><String>" +
               std::to_string(string) + "</String></Property><Property name=\"Fret\"><Fret>" +
               std::to_string(fret) + "</Fret></Property>" + more + "</Properties></Note>";
    }

    // The inner XML is inserted without escaping, so a test can pass any markup, even broken
    // markup. A list stays in the document when it is empty, except MasterTrack, which is then
    // left out.
    std::string xml() const {
        std::string list;
        auto add = [&](const char* name, const std::string& inner) {
            list += std::string("<") + name + ">" + inner + "</" + name + ">\n";
        };
        add("Score", score);
        if (!masterTrack.empty()) add("MasterTrack", masterTrack);
        add("Tracks", tracks);
        add("MasterBars", masterBars);
        add("Bars", bars);
        add("Voices", voices);
        add("Beats", beats);
        add("Notes", notes);
        add("Rhythms", rhythms);
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + root + ">\n" + list + "</" + root + ">\n";
    }
};

GPResult<GPSong> read(const std::string& xml, const GPIFReader::Limits& limits = {}) {
    return GPIFReader::read(Bytes(xml.begin(), xml.end()), limits);
}
GPResult<GPSong> read(const Doc& doc) {
    return read(doc.xml());
}

// The notes of the only beat of the only bar.
std::vector<GPNote> notesOf(const Doc& doc) {
    // An ASSERT macro returns without a value and cannot be used in a function that returns a
    // vector. The failure is therefore recorded with EXPECT, and the check below keeps a failed
    // result from being read.
    const auto song = read(doc);
    EXPECT_TRUE(song.ok());
    if (!song.ok() || song->tracks[0].bars[0].empty()) return {};
    return song->tracks[0].bars[0][0].notes;
}

// Takes the string in GPNote's own count, 1 for the highest. The other fields keep their defaults,
// so a test sets only what it expects to differ.
GPNote plain(int string, int fret) {
    GPNote n;
    n.string = string;
    n.fret = fret;
    return n;
}

// The default content is the switch that turns a technique on. Pass an empty string for a property
// that is present but not enabled.
std::string property(const std::string& name, const std::string& inner = "<Enable/>") {
    return "<Property name=\"" + name + "\">" + inner + "</Property>";
}

} // namespace

TEST(GPIFReader, ReadsSongTrackAndNotes) {
    const auto song = read(Doc{});
    ASSERT_TRUE(song.ok());
    EXPECT_EQ(song->title, "Riff & Roll");
    EXPECT_EQ(song->artist, "The Band");
    EXPECT_EQ(song->album, "Live");
    // The default document has no MasterTrack, so this is the fallback tempo.
    EXPECT_EQ(song->tempo, 120);
    ASSERT_EQ(song->bars.size(), 1u);
    // The document states 4/4 and nothing else about the bar, which is what a default header
    // holds.
    EXPECT_EQ(song->bars[0], GPBarHeader{});
    ASSERT_EQ(song->tracks.size(), 1u);
    const GPTrack& t = song->tracks[0];
    EXPECT_EQ(t.name, "Guitar");
    // The pitches come out in reverse, so that index 0 is string 1, the highest.
    EXPECT_EQ(t.strings, (std::vector<int>{64, 59, 55, 50, 45, 40}));
    ASSERT_EQ(t.bars.size(), 1u);
    ASSERT_EQ(t.bars[0].size(), 1u);
    EXPECT_EQ(t.bars[0][0].notes, std::vector<GPNote>{plain(6, 3)}); // string 0 is the lowest
}

TEST(GPIFReader, WholeDocumentProblemsAreDamaged) {
    Doc wrongRoot;
    wrongRoot.root = "score";
    Doc noBars;
    noBars.masterBars = "";
    Doc noTracks;
    noTracks.tracks = "";
    // The first three documents are well formed but have a wrong root, no bars or no tracks. The
    // last three fail as XML: one is cut short, one is empty and one uses an entity that is not
    // defined. All must give the same error.
    for (const std::string& xml :
         {wrongRoot.xml(), noBars.xml(), noTracks.xml(), std::string("<GPIF><Score>"), std::string(""),
          std::string("<GPIF>&undefined;</GPIF>")})
        EXPECT_EQ(read(xml).error(), GuitarProError::damaged()) << xml;
}

TEST(GPIFReader, Tempo) {
    struct Case {
        std::string automations;
        double tempo;
    };
    auto automation = [](const std::string& type, const std::string& value) {
        return "<Automation><Type>" + type + "</Type><Value>" + value + "</Value></Automation>";
    };
    // The first usable Tempo value wins. In the second row, Sound is passed over for its type and
    // 0 for its value, 72.5 is taken, and the later 200 has no effect. Text and infinity are not
    // usable, so the tempo stays at 120. Only the first number of a value counts, as in "96 2".
    const std::vector<Case> cases = {
        {automation("Tempo", "96 2"), 96},
        {automation("Sound", "140") + automation("Tempo", "0 2") + automation("Tempo", "72.5 2") +
             automation("Tempo", "200"),
         72.5},
        {automation("Tempo", "fast"), 120},
        {automation("Tempo", "inf 2"), 120},
        {"", 120},
    };
    for (const Case& c : cases) {
        Doc d;
        // The list is written even for the case without automations, which differs from the
        // default document, where MasterTrack is absent.
        d.masterTrack = "<Automations>" + c.automations + "</Automations>";
        EXPECT_EQ(read(d)->tempo, c.tempo) << c.automations;
    }
}

TEST(GPIFReader, BarHeaders) {
    struct Case {
        std::string inner;
        // The values are, in order, numerator, denominator, repeat start, repeat count, alternate
        // endings and section name. A repeat count of 0 means that no repeat ends here.
        GPBarHeader header;
    };
    // Empty pieces between slashes are skipped, so "/7//8/" is 7/8. A lone "3" is no time and
    // gives 4/4, while "x/8" replaces only the bad half and gives 4/8; a numerator of 0 is raised
    // to 1. A repeat end plays at least twice, so a count of 1 or "many" becomes 2. Section text
    // wins over the letter unless it is blank after trimming, and a blank letter gives no name.
    // Endings that are not numbers are dropped.
    const std::vector<Case> cases = {
        {"<Time>6/8</Time>", {6, 8, false, 0, {}, {}}},
        {"<Time>0/4</Time>", {1, 4, false, 0, {}, {}}},
        {"<Time>3</Time>", {4, 4, false, 0, {}, {}}},
        {"<Time>x/8</Time>", {4, 8, false, 0, {}, {}}},
        {"<Time>/7//8/</Time>", {7, 8, false, 0, {}, {}}},
        {"", {4, 4, false, 0, {}, {}}},
        {R"(<Repeat start="true"/>)", {4, 4, true, 0, {}, {}}},
        {R"(<Repeat start="false" end="true" count="1"/>)", {4, 4, false, 2, {}, {}}},
        {R"(<Repeat start="true" end="true" count="4"/>)", {4, 4, true, 4, {}, {}}},
        {R"(<Repeat end="true" count="many"/>)", {4, 4, false, 2, {}, {}}},
        {"<Section><Letter>A</Letter><Text></Text></Section>", {4, 4, false, 0, {}, "A"}},
        {"<Section><Letter>A</Letter><Text> Chorus </Text></Section>", {4, 4, false, 0, {}, "Chorus"}},
        {"<Section><Letter> </Letter></Section>", {4, 4, false, 0, {}, {}}},
        {"<AlternateEndings>1 2 x</AlternateEndings>", {4, 4, false, 0, {1, 2}, {}}},
    };
    for (const Case& c : cases) {
        Doc d;
        // The bar list must stay in each master bar, because it links the header under test to bar
        // 0.
        d.masterBars = "<MasterBar>" + c.inner + "<Bars>0</Bars></MasterBar>";
        const auto song = read(d);
        ASSERT_TRUE(song.ok()) << c.inner;
        EXPECT_EQ(song->bars[0], c.header) << c.inner;
    }
}

TEST(GPIFReader, Durations) {
    struct Case {
        std::string rhythm; // inner XML of rhythm 0; "none" for a beat without a known rhythm
        // Length in quarter notes, so a whole note is 4.
        double quarters;
    };
    // One dot multiplies by 1.5 and two by 1.75. More dots count as two: a half with three is 2 *
    // 1.75 = 3.5. A tuplet multiplies by den / num, so an eighth in 3:2 is 0.5 * 2 / 3 = 1/3. A
    // ratio with a zero, or one that overflows like 1e300 / 1e-300, is ignored and leaves the
    // plain length. An unknown note value counts as a quarter.
    const std::vector<Case> cases = {
        {"none", 1},
        {"<NoteValue>Eighth</NoteValue><AugmentationDot count=\"1\"/>", 0.75},
        {"<NoteValue>Quarter</NoteValue><AugmentationDot count=\"2\"/>", 1.75},
        {"<NoteValue>Half</NoteValue><AugmentationDot count=\"3\"/>", 3.5},
        {"<NoteValue>Half</NoteValue><AugmentationDot count=\"0\"/>", 2},
        {"<NoteValue>Eighth</NoteValue><PrimaryTuplet num=\"3\" den=\"2\"/>", 1.0 / 3},
        {"<NoteValue>16th</NoteValue><PrimaryTuplet num=\"0\" den=\"2\"/>", 0.25},
        {"<NoteValue>Whole</NoteValue><PrimaryTuplet num=\"1e-300\" den=\"1e300\"/>", 4},
        {"<NoteValue>Long</NoteValue>", 16},
        {"<NoteValue>256th</NoteValue>", 0.015625},
        {"<NoteValue>Triple</NoteValue>", 1},
        {"<AugmentationDot count=\"1\"/>", 1.5}, // no note value: a quarter
    };
    for (const Case& c : cases) {
        Doc d;
        // The list has no rhythm 7, so the beat's reference leads nowhere and the length falls
        // back to a quarter.
        if (c.rhythm == "none")
            d.beats = R"(<Beat id="0"><Rhythm ref="7"/><Notes>0</Notes></Beat>)";
        else
            d.rhythms = "<Rhythm id=\"0\">" + c.rhythm + "</Rhythm>";
        const auto song = read(d);
        ASSERT_TRUE(song.ok());
        // A third has no exact binary form, so the comparison allows for rounding.
        EXPECT_DOUBLE_EQ(song->tracks[0].bars[0][0].duration, c.quarters) << c.rhythm;
    }
}

// Slide flags are bits, and when several are set one slide is chosen: 12 is 4 + 8 and gives the
// slide out downward, while 8 alone gives the one upward. A later Slide property replaces an
// earlier one even when it cannot be read, which leaves the note without a slide.
TEST(GPIFReader, NotesAndTheirTechniques) {
    using S = GPNote::Slide;
    struct Case {
        const char* what;
        std::string properties; // inside Properties, after String and Fret
        std::string children;   // inside Note, after Properties
        // Applied to a plain note to build the expected one. An empty function means that the XML
        // must leave no trace on the note.
        std::function<void(GPNote&)> expect;
    };
    // A bend value of 50 is one semitone, so heights are divided by 50: 100 becomes 2.0. The bend
    // is the highest point of origin, middle and destination, and release is set when the
    // destination lies below that point. Heights do not go below zero, so a destination of -50
    // gives a bend of 0.0 and no release.
    const std::vector<Case> cases = {
        {"palm mute", property("PalmMute"), "", [](GPNote& n) { n.palmMute = true; }},
        {"palm mute as real files write it", property("PalmMuted"), "", [](GPNote& n) { n.palmMute = true; }},
        {"palm mute without Enable", property("PalmMuted", ""), "", [](GPNote&) {}},
        {"dead, legato, tapped", property("Muted") + property("HopoOrigin") + property("Tapped"), "",
         [](GPNote& n) { n.dead = n.legato = n.tapped = true; }},
        {"harmonic of any kind", property("HarmonicType", "<HType>Artificial</HType>"), "",
         [](GPNote& n) { n.harmonic = true; }},
        {"bend enabled alone", property("Bended"), "", [](GPNote& n) { n.bend = 0.0; }},
        {"bend up", property("Bended") + property("BendDestinationValue", "<Float>100.000000</Float>"), "",
         [](GPNote& n) { n.bend = 2.0; }},
        {"bend and release",
         property("BendMiddleValue", "<Float>50</Float>") +
             property("BendDestinationValue", "<Float>0</Float>"),
         "",
         [](GPNote& n) {
             // The middle is the peak, 50 / 50 = 1.0, and the destination of 0 lies under it.
             n.bend = 1.0;
             n.release = true;
         }},
        {"middle lower than destination",
         property("BendDestinationValue", "<Float>100</Float>") +
             property("BendMiddleValue", "<Float>50</Float>"),
         "", [](GPNote& n) { n.bend = 2.0; }},
        // The heights are a curve in time order, whatever order the properties come in.
        {"middle below the destination, written first",
         property("Bended") + property("BendOriginValue", "<Float>0</Float>") +
             property("BendMiddleValue", "<Float>50</Float>") +
             property("BendDestinationValue", "<Float>100</Float>"),
         "", [](GPNote& n) { n.bend = 2.0; }},
        {"prebend and release",
         property("Bended") + property("BendDestinationValue", "<Float>0</Float>") +
             property("BendMiddleValue", "<Float>50</Float>") +
             property("BendOriginValue", "<Float>100</Float>"),
         "",
         [](GPNote& n) {
             // The origin is the peak here, 100 / 50 = 2.0, although its property comes last.
             n.bend = 2.0;
             n.release = true;
         }},
        {"prebend held",
         property("Bended") + property("BendOriginValue", "<Float>200</Float>") +
             property("BendMiddleValue", "<Float>200</Float>") +
             property("BendDestinationValue", "<Float>200</Float>"),
         "", [](GPNote& n) { n.bend = 4.0; }},
        {"prebend released part way",
         property("BendOriginValue", "<Float>200</Float>") +
             property("BendMiddleValue", "<Float>150</Float>") +
             property("BendDestinationValue", "<Float>100</Float>"),
         "",
         [](GPNote& n) {
             // The curve falls from 4.0 to 2.0. It need not reach zero to count as released.
             n.bend = 4.0;
             n.release = true;
         }},
        {"up three tones, down to one and a half",
         property("Bended") + property("BendOriginValue", "<Float>0</Float>") +
             property("BendMiddleValue", "<Float>300</Float>") +
             property("BendDestinationValue", "<Float>150</Float>"),
         "",
         [](GPNote& n) {
             // The peak is the middle, 300 / 50 = 6.0, and the curve ends at 150 / 50 = 3.0.
             n.bend = 6.0;
             n.release = true;
         }},
        {"a destination below zero", property("BendDestinationValue", "<Float>-50</Float>"), "",
         [](GPNote& n) { n.bend = 0.0; }},
        {"slide flags 2", property("Slide", "<Flags>2</Flags>"), "", [](GPNote& n) { n.slide = S::toNext; }},
        {"slide flags 0", property("Slide", "<Flags>0</Flags>"), "", [](GPNote&) {}},
        {"slide flags 12", property("Slide", "<Flags>12</Flags>"), "",
         [](GPNote& n) { n.slide = S::outDown; }},
        {"slide flags 8, 16, 32", property("Slide", "<Flags>8</Flags>"), "",
         [](GPNote& n) { n.slide = S::outUp; }},
        {"slide in from below", property("Slide", "<Flags>16</Flags>"), "",
         [](GPNote& n) { n.slide = S::inFromBelow; }},
        {"slide in from above", property("Slide", "<Flags>32</Flags>"), "",
         [](GPNote& n) { n.slide = S::inFromAbove; }},
        {"slide, then one that is no number",
         property("Slide", "<Flags>2</Flags>") + property("Slide", "<Flags>x</Flags>"), "", [](GPNote&) {}},
        {"tie, vibrato, let ring, ghost", "",
         R"(<Tie origin="false" destination="true"/><Vibrato>Slight</Vibrato><LetRing/><AntiAccent>Normal</AntiAccent>)",
         [](GPNote& n) { n.tied = n.vibrato = n.letRing = n.ghost = true; }},
        {"tie origin only", "", R"(<Tie origin="true" destination="false"/>)", [](GPNote&) {}},
        {"unknown property", property("Accent", "<Flags>8</Flags>"), "", [](GPNote&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc d;
        std::string n = Doc::note(2, 7, c.properties);
        // Steps back over the closing tag, so that the children land inside the note but after
        // Properties.
        n.insert(n.size() - std::string("</Note>").size(), c.children);
        d.notes = n;
        // String 2 from the bottom is 6 - 2 = 4 from the top.
        GPNote expected = plain(4, 7);
        c.expect(expected);
        EXPECT_EQ(notesOf(d), std::vector<GPNote>{expected});
    }
}

TEST(GPIFReader, NotesNeedAStringAndAFret) {
    Doc d;
    // Only notes 0 and 4 can be placed. Note 1 names string 6 where the highest is 5, note 2 has
    // no fret, note 3 has a negative string, and 99 is not in the list. Note 5 starts with a good
    // string, but its later unreadable one cancels it.
    d.beats = R"(<Beat id="0"><Rhythm ref="0"/><Notes>0 1 2 3 4 5 99 0</Notes></Beat>)";
    d.notes =
        Doc::note(5, 1, "", 0) + Doc::note(6, 1, "", 1) +
        R"(<Note id="2"><Properties><Property name="String"><String>2</String></Property></Properties></Note>)" +
        Doc::note(-1, 1, "", 3) + Doc::note(3, -2, "", 4) +
        R"(<Note id="5"><Properties><Property name="String"><String>4</String></Property>
                 <Property name="Fret"><Fret>12</Fret></Property>
                 <Property name="String"><String>four</String></Property></Properties></Note>)";
    // Sorted by string, the shared note twice; the fret is the document's, unclamped.
    EXPECT_EQ(notesOf(d), (std::vector<GPNote>{plain(1, 1), plain(1, 1), plain(3, -2)}));
}

TEST(GPIFReader, VibratoOfAWholeBeatReachesItsNotesOnly) {
    Doc d;
    d.voices = R"(<Voice id="0"><Beats>0 1</Beats></Voice>)";
    // Both beats use note 0, and only the first has the vibrato. The flag must go to that beat's
    // own copy of the note; set on the shared note, it would show up in the second beat as well.
    d.beats = R"(<Beat id="0"><Rhythm ref="0"/><Notes>0 1</Notes>
                   <Properties><Property name="VibratoWTremBar"><Strength>Wide</Strength></Property></Properties></Beat>
                 <Beat id="1"><Rhythm ref="0"/><Notes>0</Notes></Beat>)";
    d.notes = Doc::note(5, 1, "", 0) + Doc::note(4, 2, "", 1);
    const auto song = read(d);
    ASSERT_TRUE(song.ok());
    const auto& bar = song->tracks[0].bars[0];
    ASSERT_EQ(bar.size(), 2u);
    GPNote first = plain(1, 1), second = plain(2, 2);
    first.vibrato = second.vibrato = true;
    EXPECT_EQ(bar[0].notes, (std::vector<GPNote>{first, second}));
    EXPECT_EQ(bar[1].notes, std::vector<GPNote>{plain(1, 1)});
}

// A grace beat takes no time in its bar, as in the binary files: it is left out, and what it carries
// besides its notes (a chord name, a text) goes to the beat it leads into.
TEST(GPIFReader, GraceBeatsTakeNoTime) {
    // Both kinds of grace note must be treated alike, whether they are played before the beat or
    // on it.
    for (const char* when : {"BeforeBeat", "OnBeat"}) {
        SCOPED_TRACE(when);
        Doc d;
        d.voices = R"(<Voice id="0"><Beats>0 1 2 3</Beats></Voice>)";
        // Beats 0 and 2 are grace beats. The first carries a text and the second does not, while
        // beat 3 has a text of its own.
        d.beats = std::string(R"(<Beat id="0"><GraceNotes>)") + when +
                  R"(</GraceNotes><Rhythm ref="1"/><Notes>0</Notes><FreeText>slide in</FreeText></Beat>
                     <Beat id="1"><Rhythm ref="0"/><Notes>1</Notes></Beat>
                     <Beat id="2"><GraceNotes>)" +
                  when + R"(</GraceNotes><Rhythm ref="1"/><Notes>0</Notes></Beat>
                     <Beat id="3"><Rhythm ref="2"/><Notes>1</Notes><FreeText>main</FreeText></Beat>)";
        // Both notes are on the highest string, so the fret tells them apart: 2 belongs to the
        // grace beats and 4 to the main beats.
        d.notes = Doc::note(5, 2, "", 0) + Doc::note(5, 4, "", 1);
        d.rhythms = R"(<Rhythm id="0"><NoteValue>Quarter</NoteValue></Rhythm>
                       <Rhythm id="1"><NoteValue>32nd</NoteValue></Rhythm>
                       <Rhythm id="2"><NoteValue>Half</NoteValue></Rhythm>)";
        const auto song = read(d);
        ASSERT_TRUE(song.ok());
        const auto& bar = song->tracks[0].bars[0];
        ASSERT_EQ(bar.size(), 2u);
        // A quarter and a half make 3. Each grace beat left in would add a 32nd, 0.125.
        EXPECT_EQ(bar[0].duration + bar[1].duration, 3.0);
        EXPECT_EQ(bar[0].notes, std::vector<GPNote>{plain(1, 4)});
        // The text was written on the grace beat before this one.
        EXPECT_EQ(bar[0].text, std::optional<std::string>("slide in"));
        // The grace beat before it had no text to pass on, and the beat's own text must survive
        // that.
        EXPECT_EQ(bar[1].text, std::optional<std::string>("main"));
    }
}

TEST(GPIFReader, TrackProperties) {
    Doc d;
    // The first track gives its properties both directly and in its staff, mixed with values that
    // cannot be used. An empty tuning is passed over for the next one, and a capo of "five" leaves
    // the earlier 5 in place. Chord names are collected from both places: id 0 is defined twice, 1
    // has no name, 2 has an empty one, and 3 exists only in the staff.
    d.tracks = R"(
      <Track id="0"><Name> Lead </Name>
        <Properties>
          <Property name="Tuning"><Pitches></Pitches></Property>
          <Property name="Tuning"><Pitches>38 45 50 55 59 64</Pitches></Property>
          <Property name="CapoFret"><Fret>2</Fret></Property>
          <Property name="DiagramCollection"><Items>
            <Item id="0" name="Dsus2"/><Item id="0" name="Dmaj"/><Item id="1"/><Item id="2" name=""/>
          </Items></Property>
        </Properties>
        <Staves><Staff><Properties>
          <Property name="Tuning"><Pitches>40 45 50 55 59 64</Pitches></Property>
          <Property name="CapoFret"><Fret>5</Fret></Property>
          <Property name="CapoFret"><Fret>five</Fret></Property>
          <Property name="DiagramWorkingSet"><Items><Item id="3" name="G"/></Items></Property>
        </Properties></Staff></Staves>
      </Track>
      <Track id="1"><Name>Kit</Name><InstrumentSet><Type>drumKit</Type></InstrumentSet></Track>
      <Track id="2"><Name>Old kit</Name><GeneralMidi table="Percussion"/></Track>)";
    // Bar ids go to the tracks by position. With two ids for three tracks, the first two share bar
    // 0 and the third has none.
    d.masterBars = "<MasterBar><Bars>0 0</Bars></MasterBar>";
    // The beats cover a chord defined twice, one from the staff, one with an empty name and one
    // with an unknown id, then a blank text and a text with spaces to trim.
    d.beats = R"(<Beat id="0"><Chord>0</Chord><Notes>0</Notes></Beat><Beat id="1"><Chord>3</Chord></Beat>
                 <Beat id="2"><Chord>2</Chord></Beat><Beat id="3"><Chord>9</Chord><FreeText>  </FreeText></Beat>
                 <Beat id="4"><FreeText> let ring </FreeText></Beat>)";
    d.voices = R"(<Voice id="0"><Beats>0 1 2 3 4</Beats></Voice>)";
    const auto song = read(d);
    ASSERT_TRUE(song.ok());
    ASSERT_EQ(song->tracks.size(), 3u);
    const GPTrack& lead = song->tracks[0];
    EXPECT_EQ(lead.name, "Lead");
    EXPECT_EQ(lead.strings, (std::vector<int>{64, 59, 55, 50, 45, 38})); // the track's own tuning
    EXPECT_EQ(lead.capo, 5);                                             // the staff's, the later one
    EXPECT_FALSE(lead.isPercussion);
    const auto& beats = lead.bars[0];
    ASSERT_EQ(beats.size(), 5u);
    EXPECT_EQ(beats[0].chord, std::optional<std::string>("Dsus2")); // the first definition wins
    EXPECT_EQ(beats[1].chord, std::optional<std::string>("G"));
    EXPECT_EQ(beats[2].chord, std::nullopt);
    EXPECT_EQ(beats[3].chord, std::nullopt);
    EXPECT_EQ(beats[3].text, std::nullopt);
    EXPECT_EQ(beats[4].text, std::optional<std::string>("let ring"));

    // Percussion can be marked in two ways, by the type of the instrument set or by the table of
    // the GeneralMidi element.
    EXPECT_TRUE(song->tracks[1].isPercussion);
    EXPECT_TRUE(song->tracks[2].isPercussion);
    EXPECT_TRUE(song->tracks[1].strings.empty());
    for (const GPBeat& b : song->tracks[1].bars[0])
        EXPECT_TRUE(b.notes.empty());           // no string to sit on
    ASSERT_EQ(song->tracks[2].bars.size(), 1u); // no bar id for the third track: an empty bar
    EXPECT_TRUE(song->tracks[2].bars[0].empty());
}

TEST(GPIFReader, VoicesAndChordsFromOtherVoices) {
    Doc d;
    d.rhythms = R"(<Rhythm id="0"><NoteValue>Quarter</NoteValue></Rhythm>
                   <Rhythm id="1"><NoteValue>Half</NoteValue></Rhythm>)";
    d.tracks = R"(<Track id="0"><Name>G</Name><Properties>
        <Property name="Tuning"><Pitches>40 45 50 55 59 64</Pitches></Property>
        <Property name="DiagramCollection"><Items><Item id="0" name="C"/><Item id="1" name="G"/><Item id="2" name="Am"/></Items></Property>
      </Properties></Track>)";
    // The last master bar names bar 7, which the bar list does not have.
    d.masterBars = "<MasterBar><Bars>0</Bars></MasterBar><MasterBar><Bars>1</Bars></MasterBar>"
                   "<MasterBar><Bars>2</Bars></MasterBar><MasterBar><Bars>7</Bars></MasterBar>";
    d.bars = R"(<Bar id="0"><Voices>0 1 -1 -1</Voices></Bar><Bar id="1"><Voices>-1 2 3</Voices></Bar>
                <Bar id="2"><Voices>-1 -1</Voices></Bar>)";
    // In bar 0, voice 0 has two half-note beats, starting at 0 and 2, and voice 1 has four
    // quarters, starting at 0, 1, 2 and 3. The voice with notes is kept, and the chord that starts
    // at 2 must find its third beat.
    d.voices = R"(<Voice id="0"><Beats>10 11</Beats></Voice><Voice id="1"><Beats>0 1 2 3</Beats></Voice>
                  <Voice id="2"><Beats>10</Beats></Voice><Voice id="3"><Beats>12</Beats></Voice>)";
    d.beats = R"(<Beat id="0"><Rhythm ref="0"/><Notes>0</Notes></Beat>
                 <Beat id="1"><Rhythm ref="0"/><Notes>0</Notes></Beat>
                 <Beat id="2"><Rhythm ref="0"/><Notes>0</Notes></Beat>
                 <Beat id="3"><Rhythm ref="0"/><Notes>0</Notes></Beat>
                 <Beat id="10"><Rhythm ref="1"/><Chord>0</Chord></Beat>
                 <Beat id="11"><Rhythm ref="1"/><Chord>2</Chord></Beat>
                 <Beat id="12"><Rhythm ref="0"/></Beat>)";
    const auto song = read(d);
    ASSERT_TRUE(song.ok());
    const auto& bars = song->tracks[0].bars;
    ASSERT_EQ(bars.size(), 4u);
    // Bar 0: the first voice only carries chords, the second plays: chords move by start time.
    ASSERT_EQ(bars[0].size(), 4u);
    // C starts at 0 and Am at 2. The beats at 1 and 3 have no chord starting with them and stay
    // without one.
    EXPECT_EQ(bars[0][0].chord, std::optional<std::string>("C"));
    EXPECT_EQ(bars[0][1].chord, std::nullopt);
    EXPECT_EQ(bars[0][2].chord, std::optional<std::string>("Am"));
    EXPECT_EQ(bars[0][3].chord, std::nullopt);
    EXPECT_EQ(bars[0][0].notes.size(), 1u);
    // Bar 1: no voice plays: the first voice read is kept.
    ASSERT_EQ(bars[1].size(), 1u);
    // Voice 2 comes first and holds a half note. Voice 3 would have given a quarter.
    EXPECT_EQ(bars[1][0].duration, 2);
    // Bar 2 has only placeholders, bar 3 an unknown id: empty bars.
    EXPECT_TRUE(bars[2].empty());
    EXPECT_TRUE(bars[3].empty());
}

TEST(GPIFReader, ChordAfterTheLastBeatLandsOnIt) {
    Doc d;
    d.tracks =
        R"(<Track id="0"><Properties><Property name="Tuning"><Pitches>40 45 50 55 59 64</Pitches></Property>
        <Property name="DiagramCollection"><Items><Item id="0" name="E5"/><Item id="1" name="A5"/></Items></Property>
      </Properties></Track>)";
    d.bars = R"(<Bar id="0"><Voices>0 1</Voices></Bar>)";
    // Voice 0 plays a single quarter. Voice 1 has three silent quarters first, so its chords start
    // at 3 and 4, after the playing voice has ended. Both fall back to that voice's last beat.
    d.voices = R"(<Voice id="0"><Beats>0</Beats></Voice><Voice id="1"><Beats>1 1 1 2 3</Beats></Voice>)";
    d.beats = R"(<Beat id="0"><Rhythm ref="0"/><Notes>0</Notes></Beat><Beat id="1"><Rhythm ref="0"/></Beat>
                 <Beat id="2"><Rhythm ref="0"/><Chord>0</Chord></Beat><Beat id="3"><Rhythm ref="0"/><Chord>1</Chord></Beat>)";
    const auto song = read(d);
    ASSERT_TRUE(song.ok());
    ASSERT_EQ(song->tracks[0].bars[0].size(), 1u);
    EXPECT_EQ(song->tracks[0].bars[0][0].chord, std::optional<std::string>("A5")); // the later chord replaces
}

TEST(GPIFReader, RepeatedIdsTakeTheLaterElement) {
    Doc d;
    // Two notes share id 0 and the second, with fret 5, is used. Chord diagrams follow the
    // opposite rule and keep the first.
    d.notes = Doc::note(0, 3, "", 0) + Doc::note(0, 5, "", 0);
    EXPECT_EQ(notesOf(d), std::vector<GPNote>{plain(6, 5)});
}

TEST(GPIFReader, DeepNestingIsRefusedWithoutRecursion) {
    std::string xml = "<GPIF>";
    // A parser that called itself for each level could run out of stack at this depth. The reader
    // must return an error instead.
    for (int i = 0; i < 200'000; ++i)
        xml += "<a>";
    for (int i = 0; i < 200'000; ++i)
        xml += "</a>";
    xml += "</GPIF>";
    EXPECT_EQ(read(xml).error(), GuitarProError::damaged());

    // Within the limit, a deep but harmless branch is built and freed.
    Doc d;
    // With GPIF and Score around it, this branch reaches 252 levels.
    std::string deep;
    for (int i = 0; i < 250; ++i)
        deep += "<x>";
    for (int i = 0; i < 250; ++i)
        deep += "</x>";
    d.score += deep;
    EXPECT_TRUE(read(d).ok());
}

TEST(GPIFReader, DocumentsThatDescribeTooMuchAreDamaged) {
    // Each master bar names the same bar, whose voice list names one long voice many times over.
    Doc d;
    // The lists multiply: 5000 bars * 2000 voices * 2000 beats are 20 billion beat reads from a
    // document under 200 KB. Limits on size or element count would not catch this, so the reader
    // has to count what it reads and stop.
    std::string masterBars;
    for (int i = 0; i < 5000; ++i)
        masterBars += "<MasterBar><Bars>0</Bars></MasterBar>";
    d.masterBars = masterBars;
    std::string voiceList, beatList;
    for (int i = 0; i < 2000; ++i)
        voiceList += "0 ";
    for (int i = 0; i < 2000; ++i)
        beatList += "0 ";
    d.bars = "<Bar id=\"0\"><Voices>" + voiceList + "</Voices></Bar>";
    d.voices = "<Voice id=\"0\"><Beats>" + beatList + "</Beats></Voice>";
    EXPECT_EQ(read(d).error(), GuitarProError::damaged());

    GPIFReader::Limits few;
    // The default document has 35 elements, so a limit of 30 refuses it.
    few.maxElements = 30;
    EXPECT_EQ(read(Doc{}.xml(), few).error(), GuitarProError::damaged());
    // Going back to the defaults leaves one tight limit at a time, so that each refusal has a
    // single cause.
    few = {};
    few.maxTracks = 0;
    EXPECT_EQ(read(Doc{}.xml(), few).error(), GuitarProError::damaged());
    few = {};
    few.maxBars = 0;
    EXPECT_EQ(read(Doc{}.xml(), few).error(), GuitarProError::damaged());
    few = {};
    few.maxReads = 2; // a voice, a beat and a note
    EXPECT_EQ(read(Doc{}.xml(), few).error(), GuitarProError::damaged());
    // Exactly reaching the limit is allowed. The three -1 voice slots do not count as reads, or 3
    // would be too few.
    few.maxReads = 3;
    EXPECT_TRUE(read(Doc{}.xml(), few).ok());
}
