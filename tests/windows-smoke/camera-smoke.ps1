# The real-camera check of the Windows host, for a person on a Windows
# machine with a camera (and a microphone, for the sound stream). Not part
# of CI: Wine has no cameras.
#
#   powershell -ExecutionPolicy Bypass -File camera-smoke.ps1 -Exe C:\path\to\tavrine.exe
#
# Starts tavrine.exe with the page in camera-www, which opens the capture
# window for a photo and then for a video. The script presses the window's
# buttons by sending their commands (take a photo, close; record, stop
# after 3 seconds, close), then checks the newest photo and movie in the
# temporary folder: the photo loads as a picture, the movie has a video
# stream (and a sound stream when -Microphone is given) and a duration of
# about 3 seconds. Writes one line: "passed N failed M".
param([Parameter(Mandatory = $true)][string]$Exe, [switch]$Microphone)

$ErrorActionPreference = 'Stop'
$here = Split-Path -Parent $MyInvocation.MyCommand.Path
$app = Join-Path ([IO.Path]::GetTempPath()) ('tavrine-camera-' + [Guid]::NewGuid())
$temp = [IO.Path]::GetTempPath()
$passed = 0
$failed = 0
$details = @()

function Check([string]$name, [bool]$ok, [string]$detail = '') {
  if ($ok) { $script:passed++ } else { $script:failed++ }
  $script:details += ($(if ($ok) { 'PASS ' } else { 'FAIL ' }) + $name + $(if ($detail) { " - $detail" }))
}

Add-Type @"
using System;
using System.Runtime.InteropServices;
public static class TavrineWindows {
  [DllImport("user32.dll", CharSet = CharSet.Unicode)]
  public static extern IntPtr FindWindowEx(IntPtr parent, IntPtr after, string cls, string title);
  [DllImport("user32.dll")]
  public static extern bool PostMessage(IntPtr window, uint message, IntPtr w, IntPtr l);
}
"@
$WM_COMMAND = 0x111
$CMD_RECORD = 1; $CMD_STOP_RECORDING = 2; $CMD_TAKE_PHOTO = 3; $CMD_CLOSE = 5

function CaptureWindow([Diagnostics.Process]$proc, [int]$seconds) {
  $end = (Get-Date).AddSeconds($seconds)
  while ((Get-Date) -lt $end) {
    $proc.Refresh()
    $main = $proc.MainWindowHandle
    if ($main -ne [IntPtr]::Zero) {
      $w = [TavrineWindows]::FindWindowEx($main, [IntPtr]::Zero, 'Tavrine Capture Window', $null)
      if ($w -ne [IntPtr]::Zero) { return $w }
    }
    Start-Sleep -Milliseconds 200
  }
  return [IntPtr]::Zero
}
function Press([IntPtr]$window, [int]$command) {
  [void][TavrineWindows]::PostMessage($window, $WM_COMMAND, [IntPtr]$command, [IntPtr]::Zero)
}
function Gone([IntPtr]$window, [Diagnostics.Process]$proc, [int]$seconds) {
  $end = (Get-Date).AddSeconds($seconds)
  while ((Get-Date) -lt $end) {
    if ((CaptureWindow $proc 0) -ne $window) { return $true }
    Start-Sleep -Milliseconds 200
  }
  return $false
}
function Newest([string]$pattern, [datetime]$since) {
  Get-ChildItem -Path $temp -Filter $pattern -ErrorAction SilentlyContinue |
    Where-Object { $_.LastWriteTime -ge $since } | Sort-Object LastWriteTime | Select-Object -Last 1
}

# An MP4 file's boxes: the movie header's time scale and duration and the
# handler type of each track.
function Boxes([byte[]]$b, [long]$from, [long]$to) {
  $out = @()
  $at = $from
  while ($at + 8 -le $to) {
    $size = ([long]$b[$at] -shl 24) -bor ([long]$b[$at + 1] -shl 16) -bor ([long]$b[$at + 2] -shl 8) -bor [long]$b[$at + 3]
    $type = [Text.Encoding]::ASCII.GetString($b, $at + 4, 4)
    if ($size -lt 8 -or $at + $size -gt $to) { break }
    $out += New-Object PSObject -Property @{ Type = $type; At = $at; Size = $size }
    $at += $size
  }
  return $out
}
function Be32([byte[]]$b, [long]$at) {
  return ([long]$b[$at] -shl 24) -bor ([long]$b[$at + 1] -shl 16) -bor ([long]$b[$at + 2] -shl 8) -bor [long]$b[$at + 3]
}
function Movie([string]$path) {
  $b = [IO.File]::ReadAllBytes($path)
  $info = New-Object PSObject -Property @{ Seconds = 0.0; Handlers = @() }
  $moov = Boxes $b 0 $b.Length | Where-Object { $_.Type -eq 'moov' } | Select-Object -First 1
  if (-not $moov) { return $info }
  foreach ($box in (Boxes $b ($moov.At + 8) ($moov.At + $moov.Size))) {
    if ($box.Type -eq 'mvhd') {
      $scale = Be32 $b ($box.At + 20)
      if ($scale -gt 0) { $info.Seconds = (Be32 $b ($box.At + 24)) / $scale }
    } elseif ($box.Type -eq 'trak') {
      $mdia = Boxes $b ($box.At + 8) ($box.At + $box.Size) | Where-Object { $_.Type -eq 'mdia' } | Select-Object -First 1
      if ($mdia) {
        $hdlr = Boxes $b ($mdia.At + 8) ($mdia.At + $mdia.Size) | Where-Object { $_.Type -eq 'hdlr' } | Select-Object -First 1
        if ($hdlr) { $info.Handlers += [Text.Encoding]::ASCII.GetString($b, $hdlr.At + 16, 4) }
      }
    }
  }
  return $info
}

New-Item -ItemType Directory -Path $app | Out-Null
Copy-Item -Recurse (Join-Path $here 'camera-www') (Join-Path $app 'www')
$started = (Get-Date).AddSeconds(-2)
$proc = Start-Process -FilePath $Exe -WorkingDirectory $app -PassThru
try {
  $w = CaptureWindow $proc 60
  Check 'the photo request opened the capture window' ($w -ne [IntPtr]::Zero)
  if ($w -ne [IntPtr]::Zero) {
    Start-Sleep -Seconds 2   # the preview starts
    Press $w $CMD_TAKE_PHOTO
    Start-Sleep -Seconds 2
    Press $w $CMD_CLOSE
    Check 'the capture window closed' (Gone $w $proc 15)
  }
  Start-Sleep -Seconds 1
  $w = CaptureWindow $proc 30
  Check 'the video request opened the capture window' ($w -ne [IntPtr]::Zero)
  if ($w -ne [IntPtr]::Zero) {
    Start-Sleep -Seconds 2
    Press $w $CMD_RECORD
    Start-Sleep -Seconds 3
    Press $w $CMD_STOP_RECORDING
    Start-Sleep -Seconds 2
    Press $w $CMD_CLOSE
    Check 'the capture window closed again' (Gone $w $proc 30)
  }
} finally {
  if (-not $proc.HasExited) { [void]$proc.CloseMainWindow() }
  if (-not $proc.WaitForExit(15000)) { $proc.Kill() }
}

$photo = Newest '*.jpg' $started
Check 'a photo was written' ($photo -ne $null)
if ($photo) {
  Add-Type -AssemblyName System.Drawing
  try {
    $image = [Drawing.Image]::FromFile($photo.FullName)
    Check 'the photo is a picture' ($image.Width -gt 0 -and $image.Height -gt 0) "$($image.Width)x$($image.Height)"
    $image.Dispose()
  } catch {
    Check 'the photo is a picture' $false $_.Exception.Message
  }
}
$movie = Newest '*.mp4' $started
Check 'a movie was written' ($movie -ne $null)
if ($movie) {
  $info = Movie $movie.FullName
  Check 'the movie has a video stream' ($info.Handlers -contains 'vide') ($info.Handlers -join ',')
  if ($Microphone) { Check 'the movie has a sound stream' ($info.Handlers -contains 'soun') ($info.Handlers -join ',') }
  Check 'the movie lasts about 3 seconds' ($info.Seconds -ge 2.0 -and $info.Seconds -le 5.0) ("{0:F2} s" -f $info.Seconds)
}

[IO.File]::WriteAllLines((Join-Path $here 'camera-result.txt'), [string[]]$details)
Remove-Item -Recurse -Force $app -ErrorAction SilentlyContinue
$details | ForEach-Object { Write-Output $_ }
Write-Output "passed $passed failed $failed"
if ($failed -gt 0) { exit 1 } else { exit 0 }
