ASCII SPSS PORT FILE                    ASCII SPSS PORT FILE                    
ASCII SPSS PORT FILE                    ASCII SPSS PORT FILE                    
ASCII SPSS PORT FILE                    0000000000000000000000000000000000000000
0000000000000000000000000123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrst
uvwxyz .<(+|&[]!$*);^-/|,%_>?`:$@'="000000~-0000123456789000-()0{}\0000000000000
00000000000000000000000000000000000000000000000000000000SPSSPORTA8/202612176/075
3311E/GNU pspp 1.6.23J/x86_64-pc-linux-gnu46/5B/70/2/ID5/4/0/5/4/0/70/5/SCORE5/9
/2/5/9/2/9-1/CA/Test score70/2/Q15/1/0/5/1/0/88/89/C6/Agree?70/4/BORNK/B/0/K/B/0
/7C/4/CITY1/C/0/1/C/0/78F/4/NOTE1/8F/0/1/8F/0/D1/2/Q13/1/2/No2/3/Yes9/7/RefusedD
1/4/CITY1/C/Oslo        7/CapitalF1/3.F/1/G9Q+4/C/Oslo        8F/Oslo         is
 a city with a note longer than the short-string limit                          
                                                                                
                                                                                
2/-1.7F/2/I20KO00/C/Bergen      8F/Bergen       is a city with a note longer tha
n the short-string limit                                                        
                                                                                
                                                  3/*.9/3600/C/            8F/  
           is a city with a note longer than the short-string limit             
                                                                                
                                                                                
             4/DLFKB3A/8/I1O8O00/C/Trondheim   8F/Trondheim    is a city with a 
note longer than the short-string limit                                         
                                                                                
                                                                 ZZZZZZZZZZZZZZZ
