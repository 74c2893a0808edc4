#!/usr/bin/env bash
# Builds and runs every benchmark, then prints each vesk2 figure beside the
# reference command it is measured against, with the ratio (below 1: vesk2
# is faster). Takes a few minutes; the temporary data is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# The benchmark programs (not their generated helper targets).
benches=$(cd "$BUILD_DIR" && ninja -t targets all | sed -n 's/^\(bench_[a-z0-9_]*\): .*/\1/p' | grep -v '_autogen' | sort -u)
cmake --build "$BUILD_DIR" -j "$(nproc)" --target $benches
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for b in $benches; do
  echo "== $b" >&2
  # The start benchmark shows real windows, on a display of its own.
  run=(env QT_QPA_PLATFORM=offscreen)
  if [ "$b" = bench_start ]; then
    if command -v xvfb-run >/dev/null; then run=(xvfb-run -a); else echo "   (no xvfb-run: skipped)" >&2; fi
  fi
  "${run[@]}" "$BUILD_DIR/bin/$b" --benchmark_format=json --benchmark_out="$out/$b.json" \
    --benchmark_out_format=json >/dev/null
done
python3 - "$out" <<'PY'
import json, os, re, sys
# vesk2 benchmark -> the reference it is timed against (same data, same run).
PAIRS = [
    ("BM_FileListView_LoadAndSort/100000", "BM_ls_l/100000", "list 100,000 files", "ls -l"),
    ("BM_FileListView_OpenUntilIdle/100000", "BM_ls_l/100000", "pane on 100,000 files until idle", "ls -l"),
    ("BM_FileListView_OpenUntilIdle/1000000", "BM_ls_l/1000000", "pane on 1,000,000 files until idle", "ls -l"),
    ("BM_Start_FirstWindow", "BM_Start_BareQtWindow", "start to first window (median of 5)", "bare Qt window"),
    ("BM_Start_FirstWindow", "BM_Start_FirstWindowCurlLinked", "the same, beside libcurl preloaded", "curl linked"),
    ("BM_SmallTree_TFileCopy", "BM_SmallTree_CpA", "copy 20,000 small files", "cp -a"),
    ("BM_BigFile_TFileCopy", "BM_BigFile_CpA", "copy a 1 GiB file", "cp -a"),
    ("BM_CalcDir", "BM_du_sb", "size of a 100,000-file tree", "du -sb"),
    ("BM_TrashFolder_Asked", "BM_TrashFolder_DuS", "trash a folder of 100,000 files, asked", "du -s"),
    ("BM_TrashFolder_DeleteAnyway", "BM_TrashFolder_DuS", "the same, delete anyway: no look", "du -s"),
    ("BM_SearchFile", "BM_find_regex", "name search over the tree", "find -regex"),
    ("BM_Hash_SHA256_1GiB", "BM_sha256sum_1GiB", "SHA-256 of 1 GiB", "sha256sum"),
    ("BM_Encode60s_Gogo", "BM_Encode60s_LameCommand", "MP3 of 60 s stereo, 128 kbit/s", "lame"),
    ("BM_List100k_Binding", "BM_List100k_BsdtarTf", "list a 100,000-entry zip", "bsdtar -tf"),
    ("BM_ExtractTree_Library", "BM_ExtractTree_BsdtarXf", "extract a tree from a zip", "bsdtar -xf"),
    ("BM_ExtractLinks_Library", "BM_ExtractLinks_BsdtarXf", "extract 20,000 files + 20,000 hard links (.tar.gz)", "bsdtar -xf"),
    ("BM_ExtractLinks_Library", "BM_ExtractLinksPlain_Library", "the same, beside 40,000 plain files", "plain files"),
    ("BM_ArchivePane_Open100k", "BM_ArchivePane_BsdtarTf100k", "open a 100,000-entry zip as a pane", "bsdtar -tf"),
    ("BM_ArchivePane_CopyOut1GiB", "BM_ArchivePane_BsdtarXf1GiB", "copy a 1 GiB tar out of a pane", "bsdtar -xf"),
    ("BM_Download_TFtpEx", "BM_Download_Curl", "FTP download of 1 GiB", "curl"),
    ("BM_Upload_TFtpEx", "BM_Upload_Curl", "FTP upload of 1 GiB", "curl"),
    ("BM_List20k_TFtpEx", "BM_List20k_Curl", "FTP listing of 20,000 entries", "curl"),
    ("BM_List20k_ServerOnly", "BM_List20k_Curl", "the same, the server's share alone", "curl"),
    ("BM_List20k_TFtpExLingering", "BM_List20k_TFtpEx", "the same, server with a lingering close", "plain server"),
    ("BM_Download_TFtpExLingering", "BM_Download_TFtpEx", "FTP download of 1 GiB, lingering close", "plain server"),
    ("BM_Tree2000_FtpDownload", "BM_Tree2000_Curl", "FTP download of 2,000 files", "curl"),
    ("BM_Tree2000_FtpDownloadPassive", "BM_Tree2000_Curl", "the same, worker in passive mode", "curl"),
    ("BM_Tree2000_FtpDownloadLingering", "BM_Tree2000_FtpDownload", "the same, server with a lingering close", "plain server"),
    ("BM_Tree2000_FtpUpload", "BM_Tree2000_CurlUpload", "FTP upload of 2,000 files", "curl"),
    ("BM_Move1000_FtpMove", "BM_Move1000_FtplibRename", "FTP move within of 1,000 files", "ftplib"),
    ("BM_Move1000Of50k_FtpMove", "BM_Move1000Of50k_FtplibRename", "FTP move within of 1,000 of 50,000 selected", "ftplib"),
    ("BM_Delete10k_FtpDelete", "BM_Delete10k_FtplibDelete", "FTP delete of 10,000 selected files", "ftplib"),
    ("BM_Size20kSelected_FtpCalcDir", "BM_Size20k_FtplibList", "FTP folder size of 20,000 selected files", "ftplib"),
    ("BM_Size20kSelected_FtpCalcDir", "BM_Size20kFolder_FtpCalcDir", "the same, beside the folder as one item", "one item"),
    ("BM_Big1GiB_FtpDownload", "BM_Big1GiB_Curl", "FTP worker download of 1 GiB", "curl"),
    ("BM_UpdateGetFile_256MiB", "BM_curl_256MiB", "update download of 256 MiB", "curl"),
    ("BM_Viewer_OpenJpeg24MPToFittedPaint", "BM_QImageReader_Jpeg24MP", "open a 24 MP JPEG", "QImageReader"),
    ("BM_Search500k_ResultWindow", "BM_Search500k_FindIname", "search of 500,000 entries with 100,000 hits", "find -iname"),
    ("BM_FolderPicker100k_FirstRows", "BM_FolderPicker100k_FindDirs", "folder picker on 100,000 subfolders", "find -type d"),
]
# vesk2 benchmark -> what its longest window stall (a counter) stands for.
STALLS = [
    ("BM_Search500k_ResultWindow", "search of 500,000 entries, 100,000 hits"),
    ("BM_FolderPicker100k_FirstRows", "folder picker on 100,000 subfolders"),
]
times = {}
stalls = {}
for f in sorted(os.listdir(sys.argv[1])):
    for b in json.load(open(os.path.join(sys.argv[1], f))).get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("error_occurred"):
            continue
        # Drop the run settings Google Benchmark appends to a name.
        name = re.sub(r"/(iterations|min_time|repeats|real_time|manual_time)(:[^/]*)?", "", b["name"])
        unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        times[name] = b["real_time"] * unit
        if "longest_stall_ms" in b:
            stalls[name] = b["longest_stall_ms"]
print(f"{'operation':34} {'vesk2 ms':>10} {'reference':>14} {'ref ms':>10} {'ratio':>7}")
for mine, ref, what, cmd in PAIRS:
    if mine in times and ref in times:
        print(f"{what:34} {times[mine]:10.1f} {cmd:>14} {times[ref]:10.1f} {times[mine] / times[ref]:7.2f}")
print()
print(f"{'longest window stall':42} {'ms':>6}")
for mine, what in STALLS:
    if mine in stalls:
        print(f"{what:42} {stalls[mine]:6.0f}")
PY
