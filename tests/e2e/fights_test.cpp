// End-to-end: fights and time. A pattern file's time layout and end lines split each capture into
// fights; --fights lists them before the monster rows in every form; --gap; the faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

run_result run_command(const temp_folder& folder, const std::vector<std::string>& arguments) {
    return run_tool(folder, "", output_to::capture, arguments);
}

// The space at the end of the time layout is part of it and takes up the one after the stamp, so
// the rules see the line from 'You' on. In the last rule {*} stands for text such as the 12 of
// 'You gain 12 experience.'; with no {monster}, that rule ends the latest fight.
const std::string mmo_rules =
    "time: [%a %b %d %H:%M:%S %Y] \n"
    "hit: You hit {monster} for {damage} points.\n"
    "miss: You miss {monster}.\n"
    "end: You have slain {monster}!\n"
    "end: You gain {*} experience.\n";

// Two monsters' fights overlap; a wrapped line takes the last line's time; an end line names the
// dark avenger; a pause past 30 seconds ends the goblin's, and ends the next one before the
// experience line (the pause is looked at before the line's rules); the capture's end the last.
const std::string mmo_log =
    "[Sun Feb 13 21:34:29 2022] You hit dark avenger for 40 points.\n"
    "[Sun Feb 13 21:34:30 2022] You hit goblin for 3 points.\n"
    "[Sun Feb 13 21:34:33 2022] You miss dark avenger.\n"
    "[Sun Feb 13 21:34:40 2022] You hit dark avenger for 109 points.\n"
    "a line the server wrapped\n"
    "You miss goblin.\n"
    "[Sun Feb 13 21:34:41 2022] You have slain dark avenger!\n"
    "[Sun Feb 13 21:35:11 2022] You hit goblin for 1 points.\n"
    "[Sun Feb 13 21:35:42 2022] You gain 12 experience.\n"
    "[Sun Feb 13 21:36:00 2022] You miss goblin.\n";

// One set of files for the table, HTML and CSV tests, so the three forms show the same four
// fights.
void write_mmo(const temp_folder& folder) {
    folder.write("mmo.pat", mmo_rules);
    folder.write("mmo.log", mmo_log);
}

// Seconds count both ends: the dark avenger's events run from 21:34:29 to 21:34:40, so 40 - 29 + 1
// = 12, and 149 / 12 = 12.4. The goblin's first fight also lasts until 21:34:40, because the
// unstamped 'You miss goblin.' takes the last stamp: 11 seconds, 3 / 11 = 0.3. The goblin's next
// hit, at 21:35:11, is 31 seconds later, past the 30 allowed, so it opens a new fight.
TEST(Fights, TheTableListsEachFightBeforeTheMonsterRows) {
    temp_folder folder;
    write_mmo(folder);
    const run_result result = run_command(folder, {"--fights", "mmo.pat", "mmo.log"});
    EXPECT_EQ(result.status, 0) << result.error_output;
    const std::string rule(82, '-');
    // Compares what stands before the monster table's header. Names are cut to nine characters
    // here, 'dark aven', and dates lack the year.
    EXPECT_EQ(result.output.substr(0, result.output.find("Monster      Total")),
              "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program\n"
              "Fight Monster   Start          Secs Swing  Accy    Damage     DPS Ended by\n"
              "    1 dark aven 02-13 21:34:29   12     3  66.7       149    12.4 end line\n"
              "    2 goblin    02-13 21:34:30   11     2  50.0         3     0.3 gap\n"
              "    3 goblin    02-13 21:35:11    1     1 100.0         1     1.0 gap\n"
              "    4 goblin    02-13 21:36:00    1     1   0.0         0     0.0 capture end\n" +
                  rule + "\n" + rule + "\n");
    const run_result without = run_command(folder, {"mmo.pat", "mmo.log"});
    EXPECT_EQ(without.output.find("Fight Monster"), std::string::npos) << "listed only with --fights";
}

// Unlike the table, the page gives the full name and both times with the year. The end shown is
// the last blow at 21:34:40; the end line at 21:34:41 closes the fight without making it longer.
TEST(Fights, TheHtmlPageHasATableOfFights) {
    temp_folder folder;
    write_mmo(folder);
    const run_result result = run_command(folder, {"--fights", "--format=html", "mmo.pat", "mmo.log"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("<tr><td>1</td><td>dark avenger</td><td>2022-02-13 21:34:29</td><td>2022-02-13 "
                                 "21:34:40</td><td>12</td><td>end line</td><td>3</td><td>66.7</td><td>149</td><td>"
                                 "12.4</td></tr>"),
              std::string::npos)
        << result.output;
}

TEST(Fights, CsvHasAFightSectionThenTheMonsterSection) {
    temp_folder folder;
    write_mmo(folder);
    const run_result result = run_command(folder, {"--fights", "--format=csv", "mmo.pat", "mmo.log"});
    const std::string& out = result.output;
    // rfind from position 0 can match at the start of the text alone, so the fight section has to
    // come first.
    EXPECT_EQ(out.rfind("fight,monster,start,end,seconds,ended_by,damage,dps,swings,hits,", 0), 0u) << out;
    // The rate is given at full precision, 149 / 12 = 12.416666666666666, where the table rounds
    // to one decimal. The 3,2,0,1 after it are three swings: two hits, no crit, one miss.
    EXPECT_NE(out.find("\r\n1,dark avenger,2022-02-13 21:34:29,2022-02-13 21:34:40,12,end line,149,12.416666666666666,"
                       "3,2,0,1,"),
              std::string::npos)
        << out;
    // The damage is 3 and the time 11 seconds, so the rate is 3 / 11.
    EXPECT_NE(out.find("\r\n2,goblin,2022-02-13 21:34:30,2022-02-13 21:34:40,11,gap,3,0.2727272727272727,2,"),
              std::string::npos);
    EXPECT_NE(out.find("\r\n\r\nmonster,swings,"), std::string::npos) << "an empty line, then the monster section";
    // Rows gain damage, and with a time layout the seconds of their fights and damage per second.
    EXPECT_NE(out.find(",accuracy_rate_high,damage,fight_seconds,dps,avoided,"), std::string::npos);
    EXPECT_NE(out.find("\r\ndark avenger,3,2,0,1,"), std::string::npos);
    // The dark avenger had a single fight, so the row's damage, seconds and rate equal that
    // fight's.
    EXPECT_NE(out.find(",149,12,12.416666666666666,0,"), std::string::npos) << out;
    // Added over the four fights: 3 + 2 + 1 + 1 = 7 swings, of which 4 hit and 3 missed.
    EXPECT_NE(out.find("\r\nTotals,7,4,0,3,"), std::string::npos);
    // Damage is 149 + 3 + 1 + 0 = 153, and 153 / 25 = 6.12. Fights that overlap both add their
    // seconds, so 25 is the sum of the fights' lengths, not time on the clock.
    EXPECT_NE(out.find(",153,25,6.12,0,"), std::string::npos) << "12 + 11 + 1 + 1 seconds";
}

TEST(Fights, JsonHasAFightsArrayWithNullsWhereNoTimeIsKnown) {
    temp_folder folder;
    // The hit rule takes no {damage}, so damage is a known 0 in the export, while times that were
    // not read are null.
    folder.write("w.pat", "time: %H:%M:%S \nhit: You hit {monster}.\n");
    folder.write("stamped.log", "23:59:50 You hit orc.\n");
    folder.write("plain.log", "You hit orc.\n");
    const run_result result = run_command(folder, {"--fights", "--format=json", "w.pat", "plain.log"});
    EXPECT_NE(
        result.output.find("\n  \"fights\": [\n    {\"fight\": 1, \"monster\": \"orc\", \"start\": null, \"end\": "
                           "null, \"seconds\": null, \"ended_by\": \"capture end\", \"damage\": 0, \"dps\": null, "
                           "\"swings\": 1,"),
        std::string::npos)
        << result.output;
    // The run goes on without times, and the warning tells why they are missing.
    EXPECT_EQ(result.error_output,
              "braxmore: warning: no line of 'plain.log' began with the time layout '%H:%M:%S '\n");
    // A single event makes a fight of one second, since both ends are counted. The layout has no
    // date, so the times are shown without one.
    const run_result stamped = run_command(folder, {"--fights", "--format=json", "w.pat", "stamped.log"});
    EXPECT_NE(stamped.output.find("\"start\": \"23:59:50\", \"end\": \"23:59:50\", \"seconds\": 1,"), std::string::npos)
        << stamped.output;
}

// A pause of exactly --gap seconds goes on; one second more ends the fight. Past midnight the day
// moves on, without a date in the layout.
TEST(Fights, AGapEndsAFightOnlyPastItsSeconds) {
    temp_folder folder;
    folder.write("w.pat", "time: %H:%M:%S \nhit: You hit {monster}.\n");
    // The pauses are 30, 30 and 31 seconds, the first of them across midnight. The default gap of
    // 30 and the values one to either side of it therefore each split the log in a different way.
    folder.write("fight.log",
                 "23:59:50 You hit orc.\n00:00:20 You hit orc.\n00:00:50 You hit orc.\n00:01:21 You hit orc.\n");
    // Runs the export with the given options and returns the first six fields of each fight's row:
    // number, monster, start, end, seconds and how it ended.
    const auto fight_rows = [&](const std::vector<std::string>& options) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--fights", "--format=csv", "w.pat", "fight.log"});
        const std::string out = run_command(folder, arguments).output;
        std::vector<std::string> rows;
        // Starts after the header line; the 2 steps over its carriage return and line feed.
        for (std::size_t at = out.find("\r\n") + 2; at < out.size();) {
            const std::size_t end = out.find("\r\n", at);
            if (end == at) break;  // the empty line before the monster section
            const std::string row = out.substr(at, end - at);
            std::size_t cut = 0;
            // Goes from comma to comma, and after six steps cut is at the comma that follows
            // ended_by. The first search begins at index 1, which misses nothing because the fight
            // number takes at least one character.
            for (int field = 0; field < 6; ++field) cut = row.find(',', cut + 1);
            rows.push_back(row.substr(0, cut));
            at = end + 2;
        }
        return rows;
    };
    // From 23:59:50 to 00:00:50 is 60 seconds, 61 with both ends counted; the pause of 31 seconds
    // before 00:01:21 then opens a second fight.
    EXPECT_EQ(fight_rows({}),
              (std::vector<std::string>{"1,orc,23:59:50,00:00:50,61,gap", "2,orc,00:01:21,00:01:21,1,capture end"}));
    // A pause of 31 seconds does not exceed this gap, so one fight runs for 91 + 1 = 92 seconds.
    EXPECT_EQ(fight_rows({"--gap=31"}), (std::vector<std::string>{"1,orc,23:59:50,00:01:21,92,capture end"}));
    // 0 turns the gap off; it does not make the shortest pause end a fight.
    EXPECT_EQ(fight_rows({"--gap=0"}), (std::vector<std::string>{"1,orc,23:59:50,00:01:21,92,capture end"}));
    // The three pauses are all longer than 29 seconds, so each of the four hits is a fight of its
    // own.
    EXPECT_EQ(fight_rows({"--gap=29"}).size(), 4u);
}

// A pause ends every fight whose last event is more than the gap before it, whatever order the
// lines' times came in: a time before a fight's last event does not move it, and a fight that
// opens at an earlier time than another's last one ends first. The pause is a line no rule
// matches, so it is read among the lines the search passes over.
TEST(Fights, APauseEndsTheFightsPastTheGapWhateverOrderTheirTimesCameIn) {
    temp_folder folder;
    folder.write("w.pat", "time: [%H:%M:%S] \nhit: You hit {monster} for {damage}.\n");
    // With a gap of 20, at 10:00:35 the orc's last event is 35 seconds back and the kobold's 25,
    // so both fights end. The rat's is still 10:00:20, not moved by its line stamped 10:00:05, so
    // 15 seconds keep that fight open until the hit at 10:00:37: 37 - 20 + 1 = 18 seconds and 2 +
    // 4 + 7 = 13 damage.
    folder.write("fight.log",
                 "[10:00:00] You hit orc for 3.\n[10:00:20] You hit rat for 2.\n[09:59:50] You hit orc for 1.\n"
                 "[10:00:05] You hit rat for 4.\n[10:00:10] You hit kobold for 5.\n[10:00:35] Wind blows.\n"
                 "[10:00:36] You hit kobold for 6.\n[10:00:37] You hit rat for 7.\n");
    const std::string out = run_command(folder, {"--fights", "--gap=20", "--format=csv", "w.pat", "fight.log"}).output;
    // The orc's hit at 09:59:50 adds to the damage, 3 + 1 = 4, but moves neither the start nor the
    // end. Fights are numbered in the order they opened, so the kobold's second one is 4.
    for (const char* row :
         {"\r\n1,orc,10:00:00,10:00:00,1,gap,4,", "\r\n2,rat,10:00:20,10:00:37,18,capture end,13,",
          "\r\n3,kobold,10:00:10,10:00:10,1,gap,5,", "\r\n4,kobold,10:00:36,10:00:36,1,capture end,6,"}) {
        EXPECT_NE(out.find(row), std::string::npos) << row << " in\n" << out;
    }
    // Not listed, the fights give the rows the same seconds: orc 1, rat 18, kobold 1 + 1.
    const std::string rows = run_command(folder, {"--gap=20", "--format=csv", "w.pat", "fight.log"}).output;
    // The second text of each pair begins at accuracy_rate_high, 100, and goes on with damage,
    // seconds, damage per second and avoided: 13 / 18 = 0.7222222222222222 for the rat, 11 / 2 =
    // 5.5 for the kobold.
    for (const char* row : {"\r\norc,2,", ",100,4,1,4,0,", "\r\nrat,3,", ",100,13,18,0.7222222222222222,0,",
                            "\r\nkobold,2,", ",100,11,2,5.5,0,"}) {
        EXPECT_NE(rows.find(row), std::string::npos) << row << " in\n" << rows;
    }
}

// Past the store's 100,000 fights later ones count in the rows only, their seconds too: the rows
// are the same listed or not.
TEST(Fights, FightsPastTheStoresLastCountInTheRowsOnly) {
    temp_folder folder;
    folder.write("w.pat", "time: [%H:%M:%S] \nhit: You hit {monster}.\nend: {monster} dies.\n");
    std::string log;
    // Two fights more than the store holds, so the last one kept and the first one left out can
    // both be looked for. Each has one hit, which makes it one second long; the end line a second
    // later adds nothing.
    for (int fight = 0; fight < 100'002; ++fight) log += "[00:00:00] You hit orc.\n[00:00:01] orc dies.\n";
    folder.write("many.log", log);
    const run_result listed = run_command(folder, {"--fights", "--format=csv", "w.pat", "many.log"});
    EXPECT_EQ(listed.error_output,
              "braxmore: warning: more than 100000 fights: later ones are in the monster rows only\n");
    EXPECT_NE(listed.output.find("\r\n100000,orc,"), std::string::npos);
    EXPECT_EQ(listed.output.find("\r\n100001,orc,"), std::string::npos);
    const std::string totals = "\r\nTotals,100002,100002,";
    const std::string seconds = ",100,0,100002,0,";  // damage 0, then a second a fight
    // Cut from the totals row on, so the same digits in an earlier row cannot satisfy the search
    // for the seconds.
    const std::string listed_rows = listed.output.substr(listed.output.find(totals));
    EXPECT_NE(listed_rows.find(seconds), std::string::npos) << listed_rows;
    const run_result rows = run_command(folder, {"--format=csv", "w.pat", "many.log"});
    // No list was asked for, so none was cut short and there is nothing to warn of, while the
    // totals must still match the listed run's.
    EXPECT_EQ(rows.error_output, "");
    EXPECT_NE(rows.output.substr(rows.output.find(totals)).find(seconds), std::string::npos) << rows.output;
}

// An end line without {monster} ends the fight whose last event is the latest.
TEST(Fights, AnEndLineWithoutAMonsterEndsTheLatestFight) {
    temp_folder folder;
    folder.write("w.pat", "hit: You hit {monster}.\nend: The fight is over.\n");
    // The first end line closes the rat's fight, hit last, and leaves the orc's open, so the next
    // orc line is the second swing of fight 1. The second end line closes that one, and the last
    // rat line opens fight 3. Without a time layout, the latest event is the one furthest down the
    // capture.
    folder.write("fight.log",
                 "You hit orc.\nYou hit rat.\nThe fight is over.\nYou hit orc.\nThe fight is over.\nYou hit rat.\n");
    const run_result result = run_command(folder, {"--fights", "--format=csv", "w.pat", "fight.log"});
    // Start, end, seconds and damage per second are empty fields when no time is known, where JSON
    // has null.
    EXPECT_NE(result.output.find("\r\n1,orc,,,,end line,0,,2,2,"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\r\n2,rat,,,,end line,0,,1,1,"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\r\n3,rat,,,,capture end,0,,1,1,"), std::string::npos) << result.output;
}

// Fights run on one thread: every --jobs value gives the same ones, over chunks' borders.
TEST(Fights, EveryJobsValueGivesTheSameFights) {
    temp_folder folder;
    folder.write("w.pat", "time: [%H:%M:%S] \nhit: You hit {monster} for {damage}.\nend: {monster} dies.\n");
    std::string log;
    const char* names[] = {"orc", "rat", "bat"};
    // A fixed seed and unsigned arithmetic, which wraps around by definition, give the same log on
    // each run.
    unsigned state = 7;
    long seconds = 0;
    // The size at which the other tests expect the scan to go parallel, so that fights can lie
    // across the borders between chunks.
    while (log.size() < 9 * 1024 * 1024) {
        // A linear congruential generator. Its lowest bits repeat after a few steps, so the
        // choices below take higher ones.
        state = state * 1103515245U + 12345U;
        // About one line in 40 comes 45 seconds after the last, past the default gap, the others
        // after 0 to 2 seconds. Fights thus end by a pause as well as by an end line.
        seconds += (state >> 20) % 40 == 0 ? 45 : (state >> 12) % 3;
        const std::string name = names[(state >> 8) % 3];
        char stamp[16];
        // A stamp is 11 characters, 12 with the closing zero, and fits the 16 bytes. The hour is
        // taken modulo 24, so the clock starts over at midnight and the log covers that case too.
        std::snprintf(stamp, sizeof stamp, "[%02ld:%02ld:%02ld] ", seconds / 3600 % 24, seconds / 60 % 60,
                      seconds % 60);
        log += stamp + ((state >> 16) % 9 == 0 ? name + " dies.\r\n" : "You hit " + name + " for 4.\r\n");
    }
    folder.write("fight.log", log);
    const run_result one = run_command(folder, {"--jobs=1", "--fights", "--format=csv", "w.pat", "fight.log"});
    ASSERT_EQ(one.status, 0);
    for (const char* jobs : {"--jobs=2", "--jobs=7"}) {
        const run_result many = run_command(folder, {jobs, "--fights", "--format=csv", "w.pat", "fight.log"});
        EXPECT_EQ(many.output, one.output) << jobs;
    }
}

// The orc's fight is still open when a.log ends, so it closes there and the hit in b.log opens
// another. Fight numbers go on across the files, which is why b.log begins at 2.
TEST(Fights, ByFileEachCaptureHasItsOwnFights) {
    temp_folder folder;
    folder.write("w.pat", "hit: You hit {monster}.\nend: {monster} dies.\n");
    folder.write("a.log", "You hit orc.\n");
    folder.write("b.log", "You hit orc.\nYou hit rat.\n");
    const run_result result = run_command(folder, {"--by-file", "--fights", "--format=csv", "w.pat", "a.log", "b.log"});
    EXPECT_NE(result.output.find("file,fight,monster,"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\r\na.log,1,orc,,,,capture end,"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\r\nb.log,2,orc,,,,capture end,"), std::string::npos) << "fights never run across";
    EXPECT_NE(result.output.find("\r\nb.log,3,rat,,,,capture end,"), std::string::npos);
}

// "rules: classic" keeps fights too, with the weapon file's reading: a file that says no more than a
// weapon file is counted by the rules' scan when fights are asked for or stamps are read. A weapon
// file keeps none, and says so.
TEST(Fights, ClassicRulesKeepFightsAndAWeaponFileSaysItHasNone) {
    temp_folder folder;
    // This file has no time or end line, so the stamps are plain text to it; the next one reads
    // them and knows when a fight is over.
    folder.write("c.pat", "rules: classic\nhit: You hit\nmonster: orc\n");
    folder.write("t.pat", "rules: classic\ntime: [%H:%M:%S] \nhit: You hit\nend: dies\nmonster: orc\n");
    folder.write("fight.log",
                 "[10:00:00] You hit the orc for 5 damage\n[10:00:09] You hit the orc for 7 damage\n"
                 "[10:00:10] The orc dies\n[10:01:00] You hit the orc for 1 damage\n");
    const run_result listed = run_command(folder, {"--fights", "--format=csv", "c.pat", "fight.log"});
    // With neither times nor an end rule the three hits make one fight, 5 + 7 + 1 = 13 damage, and
    // its time fields are empty.
    EXPECT_NE(listed.output.find("\r\n1,orc,,,,capture end,13,,3,3,"), std::string::npos) << listed.output;
    const run_result stamped = run_command(folder, {"--fights", "--format=csv", "t.pat", "fight.log"});
    // From 10:00:00 to 10:00:09 is 10 seconds, and 12 / 10 = 1.2. The end line at 10:00:10 is not
    // part of the length, and the hit at 10:01:00 opens fight 2.
    EXPECT_NE(stamped.output.find("\r\n1,orc,10:00:00,10:00:09,10,end line,12,1.2,2,2,"), std::string::npos)
        << stamped.output;
    EXPECT_NE(stamped.output.find("\r\n2,orc,10:01:00,10:01:00,1,capture end,1,1,1,1,"), std::string::npos)
        << stamped.output;
    folder.write("W.CFG", "You miss\nYou hit\nYou crit\nYou stab\nYou lunge\n");
    folder.write("M.DAT", "orc\n");
    const run_result weapon = run_command(folder, {"--fights", "w", "m", "fight.log"});
    EXPECT_EQ(weapon.status, 0);
    // Takes the first line alone: of the five kinds the capture holds just hits, so the other four
    // texts draw warnings of their own after it.
    EXPECT_EQ(weapon.error_output.substr(0, weapon.error_output.find('\n') + 1),
              "braxmore: warning: --fights has no effect without a pattern file\n")
        << weapon.error_output;
}

// A status of 99 means a pattern file that cannot be used, 2 a mistake on the command line, and 0
// a run that went through with a warning.
struct fight_fault {
    const char* fault;
    std::vector<std::string> arguments;
    // The contents of w.pat. Messages about it give the line of the fault: for a 'time:' given
    // twice that is 2, the second one.
    std::string rules;
    int status;
    std::string message;
};

TEST(Fights, FaultsAndWarnings) {
    // The gap's limit is a day, 24 * 60 * 60 = 86400, so 86401 is the first value refused. '5s' is
    // refused as a whole and not read as 5.
    const std::vector<fight_fault> faults = {
        {"time given twice",
         {},
         "time: %H\ntime: %H\nhit: x {monster}\n",
         99,
         "braxmore: w.pat:2: 'time:' is given twice\n"},
        {"an unknown field", {}, "time: %H:%q\nhit: x {monster}\n", 99, "braxmore: w.pat:1: unknown time field '%q'\n"},
        {"a day without a year",
         {},
         "time: %d/%m %H\nhit: x {monster}\n",
         99,
         "braxmore: w.pat:1: the time layout has a day or month but no year (%Y)\n"},
        {"%I without %p",
         {},
         "time: %I:%M\nhit: x {monster}\n",
         99,
         "braxmore: w.pat:1: the time layout has %I without %p\n"},
        {"then end",
         {},
         "hit: x {monster}\nthen end: over\n",
         99,
         "braxmore: w.pat:2: an end rule cannot be a then rule\n"},
        {"an end with a damage",
         {},
         "hit: x {monster}\nend: {monster} dies of {damage}\n",
         99,
         "braxmore: w.pat:2: an end rule cannot take {damage}\n"},
        {"a gap past a day",
         {"--gap=86401"},
         "hit: x {monster}\n",
         2,
         "braxmore: --gap needs whole seconds from 0 to 86400; try 'braxmore --help'\n"},
        {"a gap not a number",
         {"--gap=5s"},
         "hit: x {monster}\n",
         2,
         "braxmore: --gap needs whole seconds from 0 to 86400; try 'braxmore --help'\n"},
        {"a gap without time",
         {"--gap=10"},
         "hit: x {monster}\n",
         0,
         "braxmore: warning: --gap has no effect without a 'time:' line\n"},
        {"an end rule never matched",
         {},
         "hit: x {monster}\nend: {monster} dies\n",
         0,
         "braxmore: warning: 'w.pat', line 2: the end rule never matched\n"},
    };
    for (const fight_fault& c : faults) {
        temp_folder folder;
        folder.write("w.pat", c.rules);
        // The line fits the hit rule that each pattern file has, so a run that gets through cannot
        // warn that nothing matched it.
        folder.write("fight.log", "x orc\n");
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"w.pat", "fight.log"});
        const run_result result = run_command(folder, arguments);
        EXPECT_EQ(result.status, c.status) << c.fault;
        // Compared with the whole of standard error, so one fault has to give one message and no
        // more.
        EXPECT_EQ(result.error_output, c.message) << c.fault;
    }
}

}  // namespace
}  // namespace braxmore::e2e
