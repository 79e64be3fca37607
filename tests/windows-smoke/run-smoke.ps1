# The Windows host's smoke test, for a person on a real Windows 7 to 11
# machine (it is not part of CI: nothing here runs under Wine).
#
#   powershell -ExecutionPolicy Bypass -File run-smoke.ps1 -Exe C:\path\to\tavrine.exe
#
# Starts tavrine.exe in a copy of this folder's www, lets the page make its
# round trips through the services, types the keys the page waits for,
# closes the window, and writes one line: "passed N failed M". The page's
# own results are in smoke-result.txt next to this script afterwards.
# camera-smoke.ps1 next to it checks a real camera: a photo and a short
# recording.
# Leave the mouse and keyboard alone while it runs (about half a minute).
param([Parameter(Mandatory = $true)][string]$Exe)

$ErrorActionPreference = 'Stop'
$here = Split-Path -Parent $MyInvocation.MyCommand.Path
$persistent = Join-Path $env:APPDATA 'Tavrine\fs\persistent'
$app = Join-Path ([IO.Path]::GetTempPath()) ('tavrine-smoke-' + [Guid]::NewGuid())
$passed = 0
$failed = 0
$details = @()

function Check([string]$name, [bool]$ok) {
  if ($ok) { $script:passed++ } else { $script:failed++ }
  $script:details += ($(if ($ok) { 'PASS ' } else { 'FAIL ' }) + $name)
}

function WaitFile([string]$name, [int]$seconds) {
  $path = Join-Path $persistent $name
  $end = (Get-Date).AddSeconds($seconds)
  while ((Get-Date) -lt $end) {
    if (Test-Path $path) {
      # PowerShell 2.0 (Windows 7) has no Get-Content -Raw.
      try { $text = [IO.File]::ReadAllText($path, [Text.Encoding]::UTF8) } catch { $text = $null }
      if ($text) { return $text }
    }
    Start-Sleep -Milliseconds 200
  }
  return $null
}

New-Item -ItemType Directory -Path $app | Out-Null
Copy-Item -Recurse (Join-Path $here 'www') $app
foreach ($f in 'smoke-state.txt', 'smoke-result.txt', 'smoke-destroyed.txt') {
  Remove-Item (Join-Path $persistent $f) -ErrorAction SilentlyContinue
}

$proc = Start-Process -FilePath $Exe -WorkingDirectory $app -PassThru
$shell = New-Object -ComObject WScript.Shell
$pageResult = $null
try {
  $state = WaitFile 'smoke-state.txt' 60
  Check 'the page reached the key phase' ($state -ne $null)
  if ($state) {
    Start-Sleep -Milliseconds 500
    [void]$shell.AppActivate($proc.Id)
    Start-Sleep -Milliseconds 500
    foreach ($keys in '{F11}', 'z', '{ESC}', 'y', '{BACKSPACE}', '^a', '^c', '{F2}') {
      $shell.SendKeys($keys)
      Start-Sleep -Milliseconds 800
    }
  }
  $pageResult = WaitFile 'smoke-result.txt' 60
  Check 'the page wrote its results' ($pageResult -ne $null)
} finally {
  if (-not $proc.HasExited) { [void]$proc.CloseMainWindow() }
  if (-not $proc.WaitForExit(15000)) { $proc.Kill() }
}
Check 'the host ended with exit code 0 after the window closed' ($proc.ExitCode -eq 0)
Check 'onDestroy ran in the page before the window went' ((WaitFile 'smoke-destroyed.txt' 5) -ne $null)

if ($pageResult -and ($pageResult -match 'passed (\d+) failed (\d+)')) {
  $passed += [int]$Matches[1]
  $failed += [int]$Matches[2]
  $details += ($pageResult -split "`n" | Select-Object -Skip 1 | Where-Object { $_ })
}
[IO.File]::WriteAllLines((Join-Path $here 'smoke-result.txt'), [string[]]$details)
Remove-Item -Recurse -Force $app -ErrorAction SilentlyContinue
Write-Output "passed $passed failed $failed"
if ($failed -gt 0) { exit 1 } else { exit 0 }
