/*
 * Checks the time conversions: Unix times to 100-nanosecond ticks and back, times before 1970, and
 * day counts that read local and UTC times alike.
 */
#include "platform/FileTime.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(FileTime, UnixEpochAndBackKeepHundredNanoseconds)
{
    timespec ts{1700000000, 123456700};
    const FILETIME64 ft = FileTimeFromTimespec(ts);
    // 1700000000 s is 17000000000000000 ticks, and 123456700 ns is 1234567 more.
    EXPECT_EQ(ft, kUnixEpochFileTime + 17000000001234567ULL);
    const timespec back = TimespecFromFileTime(ft);
    EXPECT_EQ(back.tv_sec, ts.tv_sec);
    EXPECT_EQ(back.tv_nsec, ts.tv_nsec);
}

TEST(FileTime, TimesBefore1970SurviveTheTrip)
{
    const FILETIME64 ft = kUnixEpochFileTime - 15; // 1.5 us before 1970
    EXPECT_EQ(FileTimeFromTimespec(TimespecFromFileTime(ft)), ft);
}

TEST(FileTime, TDateTimeCountsLocalDaysFrom1899)
{
    const QDateTime local(QDate(2000, 1, 1), QTime(12, 0), Qt::LocalTime);
    EXPECT_DOUBLE_EQ(TDateTimeFromQDateTime(local), 36526.5);
    EXPECT_DOUBLE_EQ(TDateTimeFromQDateTime(local.toUTC()), 36526.5);
}
