// The program's name in its messages is the one it was run by (the launcher's), as natively.
if (typeof process !== 'undefined' && process.env['NOBBELO_PROGRAM']) Module['thisProgram'] = process.env['NOBBELO_PROGRAM'];
